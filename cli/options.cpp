/*
 * Turns command-line arguments into RunSettings. readArguments first scans every argument for help
 * and version, which win wherever they stand. It then reads the arguments in order: later flags
 * overwrite earlier ones, a value option may take the next argument, and the first bad value ends
 * the reading with a usage error. After that it checks combinations: --null needs --files-from, a
 * batch refuses standard input and --stdout, a lone standard input implies standard output, and
 * --json excludes standard output.
 */
#include "cli/options.h"

#include <cstdlib>

#include "convert/convert_stream.h"
#include "platform/path_rules.h"

namespace vorlanthe {

namespace {

// These are the six characters that isspace accepts in the "C" locale.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A time base outside 1..32767 is either SMPTE time code (top bit set) or zero,
// neither of which a player can use as ticks per quarter note.
bool isUsableDivision(std::uint16_t value, bool negative) { return !negative && value >= 1 && value <= 32767; }

// Reads the letter options: the second character picks F, M or T in either case, and the text
// after it is the number. An unreadable number, or a division outside 1..32767 for T, leaves the
// setting as it was, with no message.
void readOption(const std::string& argument, RunSettings& settings) {
    if (argument.size() < 2) return;
    const std::string valueText = argument.substr(2);
    std::uint16_t value = 0;
    bool negative = false;
    switch (argument[1]) {
        case 'F':
        case 'f':
            if (readOptionNumber(valueText, value, negative)) settings.formatOption = value;
            break;
        case 'M':
        case 'm':
            if (readOptionNumber(valueText, value, negative)) settings.metaFlags = value;
            break;
        case 'T':
        case 't':
            if (readOptionNumber(valueText, value, negative) && isUsableDivision(value, negative)) {
                settings.targetDivision = value;
            }
            break;
        default:
            break;  // another letter: ignored without a message
    }
}

// A number of milliseconds: decimal digits with an optional fraction, nothing else.
bool readMilliseconds(const std::string& text, double& value) {
    // The form is checked before strtod, which would also accept signs, exponents and leading
    // blanks. "1.5", "2." and ".5" pass; "" and "." fail because they have no digit.
    std::size_t at = 0;
    bool anyDigit = false;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        ++at;
        anyDigit = true;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
            anyDigit = true;
        }
    }
    if (!anyDigit || at != text.size()) return false;
    value = std::strtod(text.c_str(), nullptr);  // the "C" locale: "." is the decimal point
    return value >= 0 && value <= 1e9;
}

// A count of files at once: decimal digits only, at most kMaxJobs.
bool readJobs(const std::string& text, unsigned& value) {
    // A limit of three digits keeps value small enough before the kMaxJobs check; "007" reads as
    // 7.
    if (text.empty() || text.size() > 3) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= kMaxJobs;
}

// A shard: K/N in decimal digits, 1 <= K <= N <= 2^32 - 1.
bool readShard(const std::string& text, unsigned& shard, unsigned& count) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    const auto readNumber = [](const std::string& digits, unsigned& number) {
        // Ten digits can reach 9999999999, beyond 32 bits, so the number is built in 64 bits and
        // compared with 0xFFFFFFFF before it is narrowed.
        if (digits.empty() || digits.size() > 10) return false;
        std::uint64_t value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value > 0xFFFFFFFFu) return false;
        number = static_cast<unsigned>(value);
        return true;
    };
    unsigned k = 0;
    unsigned n = 0;
    if (!readNumber(text.substr(0, slash), k) || !readNumber(text.substr(slash + 1), n)) return false;
    // "0/4" and "3/2" fail and "2/2" passes. "1/2/3" fails too, since "2/3" after the first slash
    // holds a non-digit.
    if (k < 1 || k > n) return false;
    shard = k;
    count = n;
    return true;
}

// An option with a value: "--name=value", "--name value" or, where it has a short
// name, "-n value". Sets value and returns true when argument is that option; hasValue
// tells whether a value was there. Advances i past a separate value.
bool takeValueOption(const std::vector<std::string>& arguments, std::size_t& i, const std::string& longName,
                     const std::string& shortName, std::string& value, bool& hasValue) {
    const std::string& argument = arguments[i];
    // The value form needs "=" right after the full name, so "--jobsx" does not match. "--jobs="
    // matches with an empty value, which each caller refuses.
    if (argument.size() > longName.size() && argument.compare(0, longName.size() + 1, longName + "=") == 0) {
        value = argument.substr(longName.size() + 1);
        hasValue = true;
        return true;
    }
    if (argument != longName && (shortName.empty() || argument != shortName)) return false;
    // With a name as the last argument, hasValue is false and the value is empty. Otherwise the
    // next argument becomes the value even when it looks like an option, and i moves past it.
    hasValue = i + 1 < arguments.size();
    value = hasValue ? arguments[++i] : "";
    return true;
}

// Marks the settings as a usage error and returns a copy of them, so a caller can return that copy
// directly.
RunSettings usageError(RunSettings& settings, const std::string& line) {
    settings.request = RunSettings::Request::UsageError;
    settings.usageError = line;
    return settings;
}

}  // namespace

// Reads leading blanks, an optional sign, then digits, and ignores any text after them. A
// magnitude above 65535 fails as soon as it passes that limit. A minus sign sets negative and
// stores the 16-bit two's complement: "-1" gives 65535, and "-0" gives 0.
bool readOptionNumber(const std::string& text, std::uint16_t& value, bool& negative) {
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    std::uint32_t magnitude = 0;
    bool anyDigit = false;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        anyDigit = true;
        magnitude = magnitude * 10 + static_cast<std::uint32_t>(text[at] - '0');
        if (magnitude > 65535) return false;
        ++at;
    }
    if (!anyDigit) return false;
    value = static_cast<std::uint16_t>(negative ? (65536 - magnitude) & 0xFFFF : magnitude);
    return true;
}

RunSettings readArguments(const std::vector<std::string>& arguments) {
    RunSettings settings;
    // This scan runs before any value is checked, so help and version answer even beside a bad
    // option.
    for (const std::string& argument : arguments) {
        if (argument == "-h" || argument == "--help" || isSystemHelpArgument(argument)) {
            settings.request = RunSettings::Request::Help;
            return settings;
        }
        if (argument == "--version") {
            settings.request = RunSettings::Request::Version;
            return settings;
        }
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string value;
        bool hasValue = false;
        if (argument == "--drop-redundant") {
            settings.dropRedundant = true;
        } else if (argument == "--report") {
            settings.report = true;
        } else if (argument == "--quiet" || argument == "-q") {
            settings.quiet = true;
        } else if (argument == "--batch" || argument == "-b") {
            settings.batch = true;
        } else if (argument == "--stdout" || argument == "-c") {
            settings.toStandardOutput = true;
        } else if (argument == "--json") {
            // --json also turns on hashing of the output.
            settings.json = true;
            settings.hashOutput = true;
        } else if (takeValueOption(arguments, i, "--out-dir", "-o", value, hasValue)) {
            if (!hasValue || value.empty()) return usageError(settings, "--out-dir needs a folder");
            settings.outDir = value;
            settings.hasOutDir = true;
            settings.batch = true;
        } else if (takeValueOption(arguments, i, "--jobs", "-j", value, hasValue)) {
            if (!hasValue || !readJobs(value, settings.jobs)) {
                return usageError(settings, "--jobs needs a number of files at once, 0 to 256: \"" + value + "\"");
            }
        } else if (takeValueOption(arguments, i, "--files-from", "", value, hasValue)) {
            if (!hasValue || value.empty()) return usageError(settings, "--files-from needs a file (- for standard input)");
            settings.filesFrom = value;
            settings.hasFilesFrom = true;
            settings.batch = true;
        } else if (argument == "--never-larger") {
            settings.neverLarger = true;
        } else if (argument == "--verify") {
            settings.verify = true;
        } else if (takeValueOption(arguments, i, "--plot", "", value, hasValue)) {
            if (!hasValue || value.empty()) return usageError(settings, "--plot needs a file (a folder in a batch)");
            settings.plotPath = value;
        } else if (argument == "--skip-existing") {
            settings.skipExisting = true;
            settings.batch = true;
        } else if (argument == "--null" || argument == "-0") {
            settings.nullSeparated = true;
        } else if (takeValueOption(arguments, i, "--shard", "", value, hasValue)) {
            if (!hasValue || !readShard(value, settings.shard, settings.shardCount)) {
                return usageError(settings, "--shard needs K/N, 1 <= K <= N: \"" + value + "\"");
            }
            settings.batch = true;
        } else if (takeValueOption(arguments, i, "--max-shift", "", value, hasValue)) {
            if (!hasValue || !readMilliseconds(value, settings.maxShiftMs)) {
                return usageError(settings, "--max-shift needs a number of milliseconds, 0 or more: \"" + value + "\"");
            }
        } else if (isOptionArgument(argument)) {
            readOption(argument, settings);
        } else {
            // Every other argument is added to paths, while inputPath keeps only the last one.
            settings.inputPath = argument;
            settings.hasInputPath = true;
            settings.paths.push_back(argument);
        }
    }
    // These checks run after the last argument has been read, so where an option stands on the
    // command line does not matter to them.
    if (settings.nullSeparated && !settings.hasFilesFrom) return usageError(settings, "--null goes with --files-from");
    // Only the last path is compared with the standard-input path here.
    const bool fromStandardInput = settings.hasInputPath && settings.inputPath == kStandardInputPath;
    if (settings.batch) {
        for (const std::string& path : settings.paths) {
            if (path == kStandardInputPath) return usageError(settings, "- (standard input) is one file, not part of a batch");
        }
        if (settings.toStandardOutput) return usageError(settings, "--stdout takes one file's output, not a batch's");
    } else if (fromStandardInput) {
        // A single file read from standard input is written to standard output even without
        // --stdout.
        settings.toStandardOutput = true;
    }
    // This check comes after the implied --stdout, so "-" together with --json is refused as well.
    if (settings.json && settings.toStandardOutput) {
        return usageError(settings, "--json writes its records to standard output: not with - or --stdout");
    }
    return settings;
}

}  // namespace vorlanthe
