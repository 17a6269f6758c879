#include "verify/music_clock.h"

namespace vorlanthe {

MusicClock::MusicClock(std::uint16_t division, const std::vector<TempoAt>& tempos) : tempos_(&tempos) {
    if (division == 0) return;
    if ((division & 0x8000) == 0) {
        kind_ = Kind::Quarters;
        ticksPerUnit_ = division;
        microsecondsPerTick_ = 500000.0 / ticksPerUnit_;
        return;
    }
    // Time code: frames per second in the high byte (negative), ticks per frame in the low.
    const int frames = 256 - (division >> 8);
    const int ticksPerFrame = division & 0xFF;
    if (ticksPerFrame == 0) return;
    kind_ = Kind::Frames;
    ticksPerUnit_ = (frames == 29 ? 29.97 : frames) * ticksPerFrame;
}

void MusicClock::restart() {
    next_ = 0;
    since_ = 0;
    elapsed_ = 0;
    microsecondsPerTick_ = 500000.0 / ticksPerUnit_;
}

double MusicClock::secondsAt(std::int64_t tick) {
    switch (kind_) {
        case Kind::Quarters: {
            if (tick < since_) restart();
            const std::vector<TempoAt>& tempos = *tempos_;
            // Changes at one tick: the last is the one in force after it.
            while (next_ < tempos.size() && tempos[next_].tick <= tick) {
                elapsed_ += static_cast<double>(tempos[next_].tick - since_) * microsecondsPerTick_;
                since_ = tempos[next_].tick;
                microsecondsPerTick_ = tempos[next_].tempo / ticksPerUnit_;
                ++next_;
            }
            return (elapsed_ + static_cast<double>(tick - since_) * microsecondsPerTick_) / 1e6;
        }
        case Kind::Frames: return static_cast<double>(tick) / ticksPerUnit_;
        case Kind::None: break;
    }
    return 0;
}

}  // namespace vorlanthe
