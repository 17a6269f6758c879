#include "verify/note_fingerprint.h"

#include <vector>

#include "verify/channel_walk.h"
#include "verify/music_clock.h"

namespace vorlanthe {

using namespace compare_parts;
using namespace channel_walk;

namespace {

std::uint64_t rotate(std::uint64_t x, int bits) { return x << bits | x >> (64 - bits); }

}  // namespace

std::optional<NoteFingerprint> fingerprintChannel(const Song& song, const MusicSurvey& survey, unsigned channel,
                                                  const Places& places, bool output) {
    const std::vector<std::uint32_t> tracks = tracksWithChannel(survey, channel);
    if (tracks.size() != 1) return std::nullopt;
    MusicClock clock(song.division, survey.tempos);
    SoloWalk walk(song, trackAt(song, tracks[0]), channel, clock, places, output, false);
    NoteFingerprint print;
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    while (walk.more()) {
        print.notes += walk.walk(4096, [&a, &b, output](std::size_t, const Noted& note) {
            // Where the note must be: the input's place is cut down to a whole tick
            // as the comparison does; the output's is its tick.
            const std::int64_t tick = output ? note.tick : static_cast<std::int64_t>(note.pos);
            const std::uint64_t event = static_cast<std::uint64_t>(note.key) | static_cast<std::uint64_t>(note.on) << 7 |
                                        static_cast<std::uint64_t>(note.velocity) << 8;
            const std::uint64_t word = mixBits(note.state ^ rotate(static_cast<std::uint64_t>(tick) * 0xD1B54A32D192ED03ull, 17) ^
                                           (event + 1) * 0x9E3779B97F4A7C15ull);
            // Each step a one-to-one function of the last and of the word: a change
            // of one word always shows.
            a = (a ^ word) * 0x9E3779B97F4A7C15ull;
            b = rotate(b ^ (word * 0xDB4F0B9175AE2165ull), 29) + word;
        });
    }
    print.a = a;
    print.b = b;
    return print;
}

ChannelFingerprints fingerprintInput(const Song& input, const MusicSurvey& survey, const Places& places) {
    ChannelFingerprints prints;
    prints.places = places;
    for (unsigned channel = 0; channel < 16; ++channel) {
        prints.channels[channel] = fingerprintChannel(input, survey, channel, places, false);
    }
    return prints;
}

}  // namespace vorlanthe
