#pragma once
// Seconds at a tick through one file's own tempo map.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlanthe {

// A tempo event as it plays: its tick and microseconds per quarter note.
struct TempoAt {
    std::int64_t tick;
    std::uint32_t tempo;
};

class MusicClock {
public:
    // tempos: every tempo event of the file in play order; it must outlive the clock.
    MusicClock(std::uint16_t division, const std::vector<TempoAt>& tempos);

    // Whether ticks have a length at all (not so for a zero division).
    bool countsTime() const { return kind_ != Kind::None; }
    // Seconds at the tick: quickest asked in ascending order of ticks.
    double secondsAt(std::int64_t tick);

private:
    enum class Kind { Quarters, Frames, None };
    void restart();

    const std::vector<TempoAt>* tempos_;
    Kind kind_ = Kind::None;
    double ticksPerUnit_ = 1;  // per quarter note, or per second of time code
    std::size_t next_ = 0;     // the first change not yet in force
    std::int64_t since_ = 0;   // where the tempo in force began
    double elapsed_ = 0;       // microseconds at since_
    double microsecondsPerTick_ = 0;  // of the tempo in force
};

}  // namespace vorlanthe
