// The Python module: the in-memory engine behind convert(), and the program's
// file run behind convert_file(). Each conversion runs with the GIL released and
// touches no process state, so threads may convert at once.
#include <pybind11/pybind11.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "convert/convert_bytes.h"
#include "convert/convert_file.h"
#include "convert/output_path.h"
#include "json_lines/file_record.h"
#include "platform/console.h"

namespace py = pybind11;
using namespace vorlanthe;

namespace {

// The options, checked: a value no run could use is the caller's mistake.
ConvertSettings settingsFrom(const py::object& layout, int meta, int division, const py::object& maxShiftMs,
                             bool dropRedundant, bool neverLarger, bool verify) {
    ConvertSettings settings;
    // None leaves formatOption as ConvertSettings sets it.
    if (!layout.is_none()) {
        if (!py::isinstance<py::str>(layout)) {
            throw py::value_error("layout must be None, \"keep\", \"one-track\" or \"per-channel\"");
        }
        const std::string name = py::str(layout);
        // The names map to the values of the program's /F: one-track 0, per-channel 1, keep 2.
        if (name == "one-track") {
            settings.formatOption = 0;
        } else if (name == "per-channel") {
            settings.formatOption = 1;
        } else if (name == "keep") {
            settings.formatOption = 2;
        } else {
            throw py::value_error("unknown layout \"" + name + "\": None, \"keep\", \"one-track\" or \"per-channel\"");
        }
    }
    // meta is a set of four bit flags, so 15 (1 + 2 + 4 + 8) drops every kind, and anything above
    // it has bits that no flag names.
    if (meta < 0 || meta > 15) {
        throw py::value_error("meta must be a sum of the flags 1, 2, 4 and 8: 0 to 15, not " + std::to_string(meta));
    }
    settings.metaFlags = static_cast<std::uint16_t>(meta);
    // The range fits the 16-bit field and a Standard MIDI File's ticks-per-quarter division, whose
    // top bit must be 0 in that form.
    if (division < 1 || division > 32767) {
        throw py::value_error("division must be 1 to 32767 ticks per quarter note, not " + std::to_string(division));
    }
    settings.targetDivision = static_cast<std::uint16_t>(division);
    if (!maxShiftMs.is_none()) {
        // Any Python number is taken through cast<double>; NaN, infinities and negatives are
        // refused, and 1e9 milliseconds bounds the rest.
        const double value = maxShiftMs.cast<double>();
        if (!std::isfinite(value) || value < 0 || value > 1e9) {
            throw py::value_error("max_shift_ms must be None or 0 to 1e9 milliseconds");
        }
        settings.maxShiftMs = value;
    }
    settings.dropRedundant = dropRedundant;
    settings.neverLarger = neverLarger;
    settings.verify = verify;
    // The report is the --json record, and the console that of a --json run
    // (repeats of a warning held back after ten).
    settings.json = true;
    settings.hashOutput = true;
    return settings;
}

// The record as --json writes it (the line made while the GIL is let go), as a
// dict: the same names and values. json.loads is looked up once, and kept for
// the life of the process (never released at exit, when Python may be gone).
py::dict reportDict(const std::string& recordLine) {
    // A function-local static is initialized once even with several threads; it is never deleted,
    // and each caller holds the GIL when it reaches here.
    static const py::object* loads = new py::object(py::module_::import("json").attr("loads"));
    // json.loads takes the UTF-8 bytes as they are and decodes them itself.
    return (*loads)(py::bytes(recordLine));
}

py::str consoleText(const std::string& utf8) {
    // reinterpret_steal takes over the new reference; the "replace" handler turns bytes that are
    // not UTF-8 into U+FFFD instead of raising.
    return py::reinterpret_steal<py::str>(PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace"));
}

// A path as the system's bytes: str, bytes or os.PathLike.
std::string pathBytes(const py::object& path) {
    // os.fsencode gives a str in the file system's encoding and returns bytes as they are; an
    // os.PathLike is taken through its __fspath__ first.
    const py::bytes bytes = py::module_::import("os").attr("fsencode")(path);
    return bytes;
}

// Bound read-only as vorlanthe.Result; its py::object fields hold Python references, so it is
// built and read only while the GIL is held.
struct Result {
    py::object output;  // bytes or None
    std::string status;
    // 2 until exitCode() sets it from the conversion's status.
    int exitStatus = 2;
    py::dict report;
    py::str console;
    py::object plot;  // str or None
};

Result convertData(const py::buffer& data, const py::object& layout, int meta, int division, const py::object& maxShiftMs,
                   bool dropRedundant, bool neverLarger, bool verify, bool plot) {
    ConvertSettings settings = settingsFrom(layout, meta, division, maxShiftMs, dropRedundant, neverLarger, verify);
    settings.plot = plot;
    // bytes cannot change under us; any other buffer (a bytearray) might, once the
    // GIL is let go: its bytes are copied first.
    std::vector<std::uint8_t> copy;
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    // For bytes the pointer goes straight into the object's storage, which data keeps alive until
    // the call returns.
    if (py::isinstance<py::bytes>(data)) {
        char* start = nullptr;
        Py_ssize_t length = 0;
        PyBytes_AsStringAndSize(data.ptr(), &start, &length);
        bytes = reinterpret_cast<const std::uint8_t*>(start);
        size = static_cast<std::size_t>(length);
    } else {
        const py::buffer_info info = data.request();
        // Only one-dimensional buffers of single-byte items are taken: a 2-D array or an array of
        // 4-byte ints is a TypeError.
        if (info.ndim != 1 || info.itemsize != 1) throw py::type_error("data must be bytes or a buffer of bytes");
        const auto* start = static_cast<const std::uint8_t*>(info.ptr);
        // info.size counts items, which the check above makes single bytes.
        copy.assign(start, start + info.size);
        bytes = copy.data();
        size = copy.size();
    }
    ConvertedBytes converted;
    FileRecord record;
    std::string recordLine;
    {
        // Nothing in this block may touch a Python object: bytes points either into the immutable
        // bytes or into the copy.
        const py::gil_scoped_release released;
        const auto started = std::chrono::steady_clock::now();
        // Timed around the engine alone, so seconds leaves out the buffer copy and the Python work
        // afterwards.
        converted = convertBytes(bytes, size, settings);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The record and its line are built here too, without the GIL; only turning the line into
        // a dict needs Python.
        record = conversionRecord(converted.status, converted.report, seconds);
        recordLine = fileRecordLine(record);
    }
    Result result;
    // Bytes are given only when the report says something was written; otherwise output is None,
    // whatever converted.output holds.
    result.output = converted.report.written
                        ? py::object(py::bytes(reinterpret_cast<const char*>(converted.output.data()), converted.output.size()))
                        : py::object(py::none());
    result.status = fileStatusName(record.status);
    result.exitStatus = exitCode(converted.status);
    result.report = reportDict(recordLine);
    // An in-memory run has no files, and its bytes are Result.output, so the record's type, input
    // and output fields are dropped.
    for (const char* key : {"type", "input", "output"}) PyDict_DelItemString(result.report.ptr(), key);
    result.console = consoleText(converted.console);
    // None both when no picture was asked for and when the engine drew nothing.
    result.plot = plot && !converted.plot.empty() ? py::object(consoleText(converted.plot)) : py::object(py::none());
    return result;
}

py::dict convertPath(const py::object& path, const py::object& output, const py::object& layout, int meta,
                     int division, const py::object& maxShiftMs, bool dropRedundant, bool neverLarger, bool verify,
                     const py::object& plot) {
    // Checked before any path is encoded, so an impossible option raises ValueError before
    // os.fsencode is called.
    const ConvertSettings settings = settingsFrom(layout, meta, division, maxShiftMs, dropRedundant, neverLarger, verify);
    const std::string inputPath = pathBytes(path);
    const std::string plotPath = plot.is_none() ? std::string() : pathBytes(plot);
    std::string outputPath;
    if (!output.is_none()) {
        outputPath = pathBytes(output);
    } else if (!makeOutputPath(inputPath, outputPath)) {
        outputPath.clear();
    }
    std::string recordLine;
    {
        const py::gil_scoped_release released;
        const auto started = std::chrono::steady_clock::now();
        std::string console;
        // The console scope gathers this thread's console lines in console, as UTF-8, for as long
        // as it lives; convert_file returns none of them.
        FileContext context{inputPath, outputPath, {}};
        const ThreadConsoleScope scope(console, ConsoleEncoding::Utf8, true, &context);
        RunReport report;
        // One encoding thread: a caller converting on several threads has its own.
        const ExitStatus status =
            convertFile(planRun(settings, RunShape::BatchAtOnce), inputPath, outputPath, report, nullptr, plotPath);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Unlike convert(), the record keeps the input's path, and the output's only when the
        // report says a file was written.
        FileRecord record = conversionRecord(status, report, seconds);
        record.input = inputPath;
        if (report.written) record.output = outputPath;
        recordLine = fileRecordLine(record);
    }
    py::dict report = reportDict(recordLine);
    // Only type is removed: input and output stay, as the paths the system was given.
    PyDict_DelItemString(report.ptr(), "type");
    return report;
}

// Becomes convert.__doc__; the defaults it names must match those given to module.def below.
const char kConvertDoc[] = R"(Converts a Standard MIDI File's bytes to a smaller file's, in memory.

data: the file's bytes (bytes, bytearray or memoryview).
layout: None (a format 0 file is split by channel, others keep their layout),
    "keep", "one-track" or "per-channel" (the program's /F).
meta: the events to drop, a sum of 1 (text events and further track names),
    2 (time and key signatures), 4 (sequencer-specific and system-exclusive),
    8 (other meta events); 0 drops nothing (the program's /M, default 3).
division: the new time base, ticks per quarter note, 1 to 32767 (/T, default 24).
max_shift_ms: instead of division, the smallest time base at which no event
    moves more than this many milliseconds (--max-shift); None: not used.
drop_redundant: also remove channel events that change nothing (--drop-redundant).
never_larger: when the converted file would not be smaller, give the input's
    own bytes (status "kept", --never-larger).
verify: read the output back and compare it with the input as music before
    giving it (--verify): one that would not play the same is status "failed",
    its report's reason "verify failed: " and the first difference.
plot: also draw the run (--plot): Result.plot is then the SVG as str.

Returns a Result: output (bytes, or None when nothing would be written), status
("full", "partial", "failed" or "kept"), exit_status (what the program would
exit with: 0, 1 or 2), report (a dict with the fields of the program's --json
record), console (the lines the program would print with --json, as text:
after ten of one warning the rest are counted in one line) and plot (the SVG
when asked for and something was converted, else None).
Damaged or unreadable input is a status, never an exception; an impossible
option raises ValueError. The GIL is released while it converts.)";

// Becomes convert_file.__doc__; it describes only path, output and plot, and leaves the other
// options to convert().
const char kConvertFileDoc[] = R"(Converts a file as the program does and returns its --json record as a dict.

path: the input (str, bytes or os.PathLike).
output: where the output goes; None: beside the input, song.mid to song_.mid.
The output is written to a temporary file and renamed into place, so a failed
run leaves an earlier output as it was. The options are those of convert(), but
plot, which is where the picture goes (str, bytes or os.PathLike) or None.)";

}  // namespace

// Defines the extension module vorlanthe; the built library must carry this name for Python's
// import to find it.
PYBIND11_MODULE(vorlanthe, module) {
    module.doc() = "Vorlanthe: makes Standard MIDI Files smaller; they still play the same.";
    // VORLANTHE_VERSION must be defined when this file is compiled.
    module.attr("__version__") = VORLANTHE_VERSION;

    // No constructor is bound, so Python code can receive a Result but cannot create one, and each
    // field is read-only.
    py::class_<Result>(module, "Result", "What convert() gives back.")
        .def_readonly("output", &Result::output, "The output's bytes, or None when nothing would be written.")
        .def_readonly("status", &Result::status, "\"full\", \"partial\", \"failed\" or \"kept\".")
        .def_readonly("exit_status", &Result::exitStatus, "What the program would exit with: 0, 1 or 2.")
        .def_readonly("report", &Result::report, "The fields of the program's --json record.")
        .def_readonly("console", &Result::console, "The lines the program would print.")
        .def_readonly("plot", &Result::plot, "The picture of the run as SVG (str), when asked for; else None.")
        .def("__repr__", [](const Result& result) {
            // The status and exit status, as in "<vorlanthe.Result failed, exit status 2>".
            return "<vorlanthe.Result " + result.status + ", exit status " + std::to_string(result.exitStatus) + ">";
        });

    // Only data is positional: py::kw_only() makes every option keyword-only, so convert(b,
    // "keep") raises TypeError.
    module.def("convert", &convertData, kConvertDoc, py::arg("data"), py::kw_only(), py::arg("layout") = py::none(),
               py::arg("meta") = 3, py::arg("division") = 24, py::arg("max_shift_ms") = py::none(),
               py::arg("drop_redundant") = false, py::arg("never_larger") = false, py::arg("verify") = false,
               py::arg("plot") = false);
    // Here output may be given by position too, before kw_only; plot defaults to None, as it is a
    // path and not a flag.
    module.def("convert_file", &convertPath, kConvertFileDoc, py::arg("path"), py::arg("output") = py::none(),
               py::kw_only(), py::arg("layout") = py::none(), py::arg("meta") = 3, py::arg("division") = 24,
               py::arg("max_shift_ms") = py::none(), py::arg("drop_redundant") = false,
               py::arg("never_larger") = false, py::arg("verify") = false, py::arg("plot") = py::none());
}
