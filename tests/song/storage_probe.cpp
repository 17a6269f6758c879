// Compiled by the tests, not linked: with PROBE 0 it keeps to the model's surface
// and must compile; with PROBE 1 to 3 it reaches into a Track's or a Song's
// storage, and the compiler must refuse it as private.
#include "song/song.h"

int probe() {
    vorlanthe::Song song;
    vorlanthe::Track track = vorlanthe::makeTrack(song);
#if PROBE == 1
    return static_cast<int>(track.storage_.head);  // where its first Event lies
#elif PROBE == 2
    return static_cast<int>(track.storage_.count);
#elif PROBE == 3
    return song.pool_->blocks.empty() ? 0 : 1;  // the slots themselves
#else
    return static_cast<int>(vorlanthe::eventCount(track));
#endif
}
