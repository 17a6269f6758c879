#include "passes/meta_filter.h"

#include <algorithm>
#include <vector>

#include "song/midi_bytes.h"

namespace vorlanthe {

namespace {

enum class MetaGroup { EndOfTrack, Tempo, TrackName, Text, Signature, SequencerSpecific, Other };

MetaGroup metaGroupOf(std::uint8_t type) {
    switch (type) {
        case midi::kMetaEndOfTrack: return MetaGroup::EndOfTrack;
        case midi::kMetaTempo: return MetaGroup::Tempo;
        case midi::kMetaTrackName: return MetaGroup::TrackName;
        case midi::kMetaTimeSignature:
        case midi::kMetaKeySignature: return MetaGroup::Signature;
        case midi::kMetaSequencerSpecific: return MetaGroup::SequencerSpecific;
        case 0x01:
        case 0x02:
        case 0x04:
        case 0x05:
        case 0x14:
        case 0x15: return MetaGroup::Text;
        default:
            if ((type >= 0x08 && type <= 0x12) || (type >= 0x18 && type <= 0x1F)) return MetaGroup::Text;
            return MetaGroup::Other;
    }
}

// Tempo events compare by time, then by their bytes: the one at a of trackA and
// the one at b of trackB.
bool tempoBefore(const Track& trackA, EventIndex a, const Track& trackB, EventIndex b) {
    const std::uint32_t timeA = eventAt(trackA, a).time;
    const std::uint32_t timeB = eventAt(trackB, b).time;
    if (timeA != timeB) return timeA < timeB;
    const ByteView bytesA = payloadOf(trackA, a);
    const ByteView bytesB = payloadOf(trackB, b);
    return std::lexicographical_compare(bytesA.data, bytesA.data + bytesA.size, bytesB.data,
                                        bytesB.data + bytesB.size);
}

bool isTempo(const EventNode& event) { return midi::isTempo(event.status, event.data1); }

// The tempo events of the first Track, sorted, to tell a copy of one elsewhere.
// Held as positions in that Track, counted first: a Track may hold millions.
std::vector<EventIndex> tempoMap(const Track& track) {
    std::size_t count = 0;
    forEachEvent(track, [&count](const EventNode& event, EventIndex) { count += isTempo(event) ? 1 : 0; });
    std::vector<EventIndex> tempos;
    tempos.reserve(count);
    forEachEvent(track, [&tempos](const EventNode& event, EventIndex pos) {
        if (isTempo(event)) tempos.push_back(pos);
    });
    std::sort(tempos.begin(), tempos.end(),
              [&track](EventIndex a, EventIndex b) { return tempoBefore(track, a, track, b); });
    return tempos;
}

struct FilterState {
    std::uint16_t flags;
    bool trackNameKept = false;
    const Track* firstTrack = nullptr;
    std::vector<EventIndex> firstTrackTempos;  // sorted
};

// Whether the tempo event at pos of the Track is one of the first Track's.
bool repeatsFirstTrackTempo(const FilterState& state, const Track& track, EventIndex pos) {
    const Track& first = *state.firstTrack;
    const auto at = std::lower_bound(
        state.firstTrackTempos.begin(), state.firstTrackTempos.end(), pos,
        [&](EventIndex tempo, EventIndex other) { return tempoBefore(first, tempo, track, other); });
    return at != state.firstTrackTempos.end() && !tempoBefore(track, pos, first, *at);
}

// The counter an Event removed for this reason goes to, or nullptr to keep it.
std::uint32_t* removalCounter(FilterState& state, MetaFilterCounts& counts, const Track& track,
                              const EventNode& event, EventIndex pos, bool inFirstTrack) {
    if (midi::isChannelStatus(event.status)) return nullptr;
    if (event.status != midi::kMetaStatus) {
        return (state.flags & kDropSystemExclusive) != 0 ? &counts.systemExclusive : nullptr;
    }
    const auto when = [](bool remove, std::uint32_t& counter) { return remove ? &counter : nullptr; };
    switch (metaGroupOf(event.data1)) {
        case MetaGroup::EndOfTrack: return nullptr;
        case MetaGroup::Tempo:
            // A tempo event elsewhere goes only when it repeats one of the first
            // Track's: some files keep their only tempo map in a later Track.
            return when(!inFirstTrack && repeatsFirstTrackTempo(state, track, pos), counts.repeatedTempo);
        case MetaGroup::TrackName:
            if (!state.trackNameKept) {
                state.trackNameKept = payloadOf(track, pos).size != 0;
                return nullptr;
            }
            return when((state.flags & kDropText) != 0, counts.text);
        case MetaGroup::Text: return when((state.flags & kDropText) != 0, counts.text);
        case MetaGroup::Signature: return when((state.flags & kDropSignatures) != 0, counts.signatures);
        case MetaGroup::SequencerSpecific:
            return when((state.flags & kDropSystemExclusive) != 0, counts.systemExclusive);
        case MetaGroup::Other: return when((state.flags & kDropOtherMeta) != 0, counts.otherMeta);
    }
    return nullptr;
}

}  // namespace

MetaFilterCounts filterMeta(Song& song, std::uint16_t flags, ChannelUse* channels) {
    MetaFilterCounts counts;
    if (flags == 0) {
        if (channels != nullptr) *channels = channelUseOf(song);
        return counts;
    }
    setTimeMode(song, TimeMode::Absolute);
    FilterState state;
    state.flags = flags;
    if (!song.tracks.empty()) {
        state.firstTrack = &song.tracks.front();
        state.firstTrackTempos = tempoMap(song.tracks.front());
    }
    bool inFirstTrack = true;
    ChannelUseGathering channelUse;
    for (Track& track : song.tracks) {
        eraseEventsIf(track, [&](const EventNode& event, EventIndex pos) {
            channelUse.note(event);  // channel events are never removed here
            std::uint32_t* counter = removalCounter(state, counts, track, event, pos, inFirstTrack);
            if (counter != nullptr) ++*counter;
            return counter != nullptr;
        });
        inFirstTrack = false;
    }
    if (channels != nullptr) *channels = channelUse.use();
    return counts;
}

}  // namespace vorlanthe
