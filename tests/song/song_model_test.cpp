/*
 * Tests the Song and Track model built on the event pool. It covers time-mode conversion, the
 * event order, the stable sort and merge that use it, and erasing, moving and appending Events and
 * Tracks, plus how Tracks hold and give back pool memory. A Track keeps its Events in slots of its
 * Song's pool: one slot per Event, one more for a payload record, laid out in pieces joined by
 * jump slots and walked by position with firstEvent and nextEvent. The helpers in the anonymous
 * namespaces read the pool directly to count live and held slots and the jumps in a walk, so many
 * tests check memory as well as content.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "song/detail/event_pool.h"
#include "song/song.h"
#include "support/song_text.h"

using namespace vorlanthe;
using test::addTracks;
using test::eventText;
using test::songText;
using test::trackFrom;
using test::trackText;

namespace {

// Gives each Track's times in walk order as one space-separated line per Track, so a conversion
// can be compared as text.
std::vector<std::string> times(const Song& song) {
    std::vector<std::string> out;
    for (const Track& track : song.tracks) {
        std::string line;
        for (EventIndex pos = firstEvent(track); pos != kNoEvent; pos = nextEvent(track, pos)) {
            if (!line.empty()) line += ' ';
            line += std::to_string(eventAt(track, pos).time);
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace

// Absolute times restart at 0 in each Track. Deltas 0, 10, 0, 5 sum to 0, 10, 10, 15, the second
// Track's 7 stays 7, and converting back takes the differences of neighbours.
TEST(TimeMode, ConvertsEachTrackFromZeroAndBack) {
    Song song;
    addTracks(song, {"0 90 3C 64 | 10 90 3C 00 | 0 C0 01 | 5 FF 2F", "7 90 40 40"});
    setTimeMode(song, TimeMode::Absolute);
    EXPECT_EQ(times(song), (std::vector<std::string>{"0 10 10 15", "7"}));
    setTimeMode(song, TimeMode::Delta);
    EXPECT_EQ(times(song), (std::vector<std::string>{"0 10 0 5", "7"}));
}

// Sums and differences are unsigned 32-bit. 4294967295 + 2 wraps to 1, and going back from
// absolute 30 then 10 gives 10 - 30, which is 4294967276, not a negative or clamped value.
TEST(TimeMode, WrapsModulo32Bits) {
    Song song;
    addTracks(song, {"4294967295 90 3C 64 | 2 90 3C 00"});
    setTimeMode(song, TimeMode::Absolute);
    EXPECT_EQ(times(song), std::vector<std::string>{"4294967295 1"});

    Song backwards;
    backwards.timeMode = TimeMode::Absolute;
    addTracks(backwards, {"30 90 3C 64 | 10 90 3C 00"});
    setTimeMode(backwards, TimeMode::Delta);
    EXPECT_EQ(times(backwards), std::vector<std::string>{"30 4294967276"});
}

// Setting the mode the Song already has leaves the times alone (5 5 does not become 5 10), and an
// empty Song still records the new mode.
TEST(TimeMode, SameModeChangesNothing) {
    Song song;
    addTracks(song, {"5 90 3C 64 | 5 90 3C 00", ""});
    setTimeMode(song, TimeMode::Delta);
    EXPECT_EQ(times(song), (std::vector<std::string>{"5 5", ""}));
    Song empty;
    setTimeMode(empty, TimeMode::Absolute);
    EXPECT_EQ(empty.timeMode, TimeMode::Absolute);
}

// Time compares unsigned, so 2147483647 comes before 2147483648. At equal time only the low four
// bits of status rank, so a meta event FF comes after every channel, and two events with the same
// low nibble are neither before the other.
TEST(EventOrder, TimeThenLowNibbleOfStatus) {
    struct Case {
        EventNode a, b;
        bool before;
    };
    const Case cases[] = {
        {{1, 0x9F, 0, 0, 0}, {2, 0x90, 0, 0, 0}, true},
        {{2147483647u, 0x90, 0, 0, 0}, {2147483648u, 0x90, 0, 0, 0}, true},
        {{0, 0xC0, 0, 0, 0}, {0, 0xFF, 0x51, 0, 0}, true},
        {{0, 0xFF, 0x51, 0, 0}, {0, 0xC0, 0, 0, 0}, false},
        {{0, 0xF0, 0, 0, 0}, {0, 0x91, 0, 0, 0}, true},   // F0 ranks with channel 0
        {{0, 0xF7, 0, 0, 0}, {0, 0x97, 0, 0, 0}, false},  // F7 with channel 7
        {{0, 0x90, 0, 0, 0}, {0, 0x80, 0, 0, 0}, false},  // equivalent
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eventOrder(c.a, c.b), c.before) << int(c.a.status) << " " << int(c.b.status);
    }
}

// At time 10, 81 (nibble 1) ranks before 92 (nibble 2), and at time 0, C0 ranks before FF. The
// note on, note off, note on at one time all rank equal and keep their order, which shows the sort
// is stable.
TEST(SortEvents, StableByEventOrder) {
    Song song;
    Track track = trackFrom(song, "10 92 01 01 | 10 81 01 01 | 5 FF 51 07 A1 20");
    sortEvents(track);
    EXPECT_EQ(trackText(track), "5 FF 51 07 A1 20 | 10 81 01 01 | 10 92 01 01");

    Track tempoFirst = trackFrom(song, "0 FF 51 07 A1 20 | 0 C0 05");
    sortEvents(tempoFirst);
    EXPECT_EQ(trackText(tempoFirst), "0 C0 05 | 0 FF 51 07 A1 20");

    Track notes = trackFrom(song, "0 90 3C 64 | 0 80 3C 40 | 0 90 3E 64");
    sortEvents(notes);
    EXPECT_EQ(trackText(notes), "0 90 3C 64 | 0 80 3C 40 | 0 90 3E 64");
}

TEST(SortEvents, LargeShuffledTrackMatchesStableSort) {
    Song song;
    Track track = makeTrack(song);
    std::vector<std::pair<std::uint32_t, int>> expected;  // (time, original index)
    std::uint32_t seed = 12345;
    for (int i = 0; i < 5000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The times are drawn from only 50 values, so many Events tie and stability decides their
        // order.
        const std::uint32_t time = (seed >> 16) % 50;
        const auto status = static_cast<std::uint8_t>(0x90 | ((seed >> 8) & 1));
        appendNewEvent(track, time, status, static_cast<std::uint8_t>(i & 0x7F),
                       static_cast<std::uint8_t>(i >> 7), nullptr, 0);
        // Status is 90 or 91, so time*2 + (status & 1) ranks like eventOrder, and std::stable_sort
        // on it gives the expected sequence.
        expected.push_back({time * 2 + (status & 1), i});
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    sortEvents(track);
    // The second argument asks checkTrack to check the order as well as the storage.
    ASSERT_TRUE(checkTrack(track, true));
    ASSERT_EQ(eventCount(track), 5000u);
    std::size_t k = 0;
    for (EventIndex pos = firstEvent(track); pos != kNoEvent; pos = nextEvent(track, pos), ++k) {
        const EventNode& e = eventAt(track, pos);
        // Each Event carries its index in data1 (low 7 bits) and data2 (i >> 7, at most 39), so
        // data1 | data2 << 7 recovers it.
        ASSERT_EQ(e.data1 | (e.data2 << 7), expected[k].second) << "at " << k;
    }
    // The last Event the Track keeps is the one the links end at.
    EventIndex last = firstEvent(track);
    while (nextEvent(track, last) != kNoEvent) last = nextEvent(track, last);
    EXPECT_EQ(lastEvent(track), last);
}

// At equal rank the destination Event stays first (90 before 80), while a source Event of lower
// nibble goes ahead (80 before 91). The merge does not sort the source, so into an empty
// destination it arrives as 5 then 3. The source is left empty and sound, and merging a Track into
// itself changes nothing.
TEST(MergeEvents, InsertsSourceBeforeLaterDestinationEvents) {
    Song song;
    struct Case {
        std::string destination, source, merged;
    };
    const Case cases[] = {
        {"0 90 01 01", "0 80 01 01", "0 90 01 01 | 0 80 01 01"},
        {"0 91 01 01", "0 80 01 01", "0 80 01 01 | 0 91 01 01"},
        {"", "5 90 01 01 | 3 90 02 02", "5 90 01 01 | 3 90 02 02"},
        {"5 90 01 01", "", "5 90 01 01"},
        {"1 90 01 01 | 4 90 04 04", "2 90 02 02 | 6 90 06 06", "1 90 01 01 | 2 90 02 02 | 4 90 04 04 | 6 90 06 06"},
    };
    for (const Case& c : cases) {
        Track destination = trackFrom(song, c.destination);
        Track source = trackFrom(song, c.source);
        const std::uint32_t total = eventCount(destination) + eventCount(source);
        mergeEvents(destination, source);
        EXPECT_TRUE(checkTrack(source));
        EXPECT_EQ(trackText(destination), c.merged);
        EXPECT_EQ(eventCount(destination), total);
        EXPECT_TRUE(isEmpty(source));
    }
    Track self = trackFrom(song, "3 90 01 01 | 1 90 02 02");
    mergeEvents(self, self);
    EXPECT_EQ(trackText(self), "3 90 01 01 | 1 90 02 02");
}

TEST(TrackOperations, EraseMoveAndAppend) {
    Song song;
    Track track = trackFrom(song, "0 90 01 01 | 1 90 02 02 | 2 90 03 03");
    const EventIndex second = nextEvent(track, firstEvent(track));
    const EventIndex third = nextEvent(track, second);
    // eraseEvent returns the position after the erased Event, or kNoEvent when it erased the last
    // one.
    EXPECT_EQ(eraseEvent(track, second), third);
    EXPECT_EQ(eraseEvent(track, third), kNoEvent);
    EXPECT_EQ(trackText(track), "0 90 01 01");
    EXPECT_EQ(lastEvent(track), firstEvent(track));  // erasing the last moves the end back

    Track other = trackFrom(song, "8 FF 03 'Piano' | 9 C0 05");
    const EventIndex kept = lastEvent(other);
    // moveFirstEvent takes the source's first Event, payload included, to the end of the
    // destination.
    detail::moveFirstEvent(track, other);
    EXPECT_EQ(trackText(track), "0 90 01 01 | 8 FF 03 50 69 61 6E 6F");
    EXPECT_EQ(eventCount(other), 1u);
    EXPECT_TRUE(checkTrack(other));
    EXPECT_EQ(firstEvent(other), kept);  // positions of other Events stay valid

    // appendNewEvent puts the Event at the end whatever its time; it does not sort.
    appendNewEvent(track, 100, 0xFF, 0x2F, 0, nullptr, 0);
    EXPECT_EQ(trackText(track), "0 90 01 01 | 8 FF 03 50 69 61 6E 6F | 100 FF 2F");
    // The first Event erased: the one after it leads.
    const EventIndex afterFirst = nextEvent(track, firstEvent(track));
    EXPECT_EQ(eraseEvent(track, firstEvent(track)), afterFirst);
    EXPECT_EQ(firstEvent(track), afterFirst);
    EXPECT_EQ(trackText(track), "8 FF 03 50 69 61 6E 6F | 100 FF 2F");
}

// appendTrack adds a copy to the Song, so erasing from the first copy leaves the second copy and
// the caller's Track as they were. eraseTrack returns the Track after the erased one, and end()
// once the last is gone.
TEST(TrackOperations, AppendTrackCopiesAndEraseTrackReturnsNext) {
    Song song;
    Track track = trackFrom(song, "0 F0 7E 00 F7 | 0 FF 2F");
    appendTrack(song, track);
    appendTrack(song, track);
    EXPECT_EQ(eventCount(track), 2u);  // the caller's Track is left as it was
    eraseEvent(song.tracks.front(), firstEvent(song.tracks.front()));
    EXPECT_EQ(songText(song), (std::vector<std::string>{"0 FF 2F", "0 F0 7E 00 F7 | 0 FF 2F"}));
    TrackPos next = eraseTrack(song, song.tracks.begin());
    EXPECT_EQ(next, song.tracks.begin());
    EXPECT_EQ(eraseTrack(song, next), song.tracks.end());
}

TEST(SwapBytes32, ReversesBytes) {
    std::uint32_t word = 0x11223344u;
    swapBytes32(word);
    EXPECT_EQ(word, 0x44332211u);
}

namespace {

// Adds up the pool's live slot counts over all blocks. As the counts below show, that is one per
// Event, one per payload record and one per piece a Track holds.
std::size_t liveSlots(const Song& song) {
    std::size_t live = 0;
    for (std::uint32_t slots : detail::poolOf(song).liveSlots) live += slots;
    return live;
}

// Slots the pool holds memory for, in use or spare.
std::size_t heldSlots(const Song& song) {
    // Spare blocks count at full size; blocks in use count by their recorded capacity, and null
    // block entries hold nothing.
    std::size_t held = detail::poolOf(song).spare.size() * detail::EventPool::kBlockSlots;
    for (std::size_t block = 0; block < detail::poolOf(song).blocks.size(); ++block) {
        if (detail::poolOf(song).blocks[block]) held += detail::poolOf(song).capacity[block];
    }
    return held;
}

// A Track whose times step back and forth: every pair of Events is out of order,
// every other Event has a payload of its own.
Track backAndForth(Song& song, int count) {
    Track track = makeTrack(song);
    for (int i = 0; i < count; ++i) {
        // i ^ 1 swaps each pair of times, giving 1, 0, 3, 2 and so on. Even Events get a text
        // payload, and odd ones are type 06 with no bytes, so they take one slot.
        const auto time = static_cast<std::uint32_t>(i ^ 1);
        const std::string text = i % 2 == 0 ? "event " + std::to_string(i) : "";
        appendNewEvent(track, time, 0xFF, i % 2 == 0 ? 0x01 : 0x06, 0,
                       reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    return track;
}

// How many times the walk of a Track leaves the slot after an Event for another
// place in memory.
std::size_t jumps(const Track& track) {
    // Within a piece positions follow on: an Event with a payload takes two slots and any other
    // Event one. Any other step means the walk passed through a jump.
    std::size_t count = 0;
    EventIndex previous = kNoEvent;
    for (EventIndex pos : eventsOf(track)) {
        if (previous != kNoEvent && pos != previous + (detail::hasPayload(eventAt(track, previous)) ? 2u : 1u)) ++count;
        previous = pos;
    }
    return count;
}

}  // namespace

TEST(TrackOwnership, MovesNeverCopies) {
    static_assert(!std::is_copy_constructible_v<Track> && !std::is_copy_assignable_v<Track>);
    static_assert(std::is_nothrow_move_constructible_v<Track> && std::is_nothrow_move_assignable_v<Track>);
    static_assert(std::is_same_v<decltype(eventAt(std::declval<const Track&>(), 0)), const EventNode&>);
    Song song;
    Track source = trackFrom(song, "0 90 3C 64 | 5 FF 01 61");
    Track moved = std::move(source);
    // The moved-from Track is empty but still tied to the Song's pool, so it can be filled again.
    EXPECT_TRUE(isEmpty(source));
    EXPECT_EQ(detail::storage(source).pool, &detail::poolOf(song));
    EXPECT_EQ(trackText(moved), "0 90 3C 64 | 5 FF 01 61");
    // Moving onto a Track releases the Events it held, and the piece they were in.
    // A Track holds each piece it walks through: the first two slots take the
    // note, the meta event with its payload opens a second piece.
    Track other = trackFrom(song, "1 C0 05");
    // The two-Event Track holds note, meta and payload (3) in two pieces, 5 in all, and the
    // one-Event Track holds its Event and piece, 2. Assigning to other drops those 2, leaving 5.
    EXPECT_EQ(liveSlots(song), 4u + 3u);
    other = std::move(moved);
    EXPECT_EQ(trackText(other), "0 90 3C 64 | 5 FF 01 61");
    EXPECT_EQ(liveSlots(song), 3u + 2u);
}

TEST(TrackOwnership, ErasingATrackReleasesItsEvents) {
    Song song;
    addTracks(song, {"0 90 3C 64 | 5 FF 01 61", "0 C0 05"});
    // Erasing the first Track frees its 5 slots and leaves the other Track's Event and piece, 2.
    // Erasing the second leaves nothing live.
    EXPECT_EQ(liveSlots(song), 4u + 3u);
    eraseTrack(song, song.tracks.begin());
    EXPECT_EQ(liveSlots(song), 1u + 1u);
    eraseTrack(song, song.tracks.begin());
    EXPECT_EQ(liveSlots(song), 0u);
}

TEST(Sorting, AReorderedTrackKeepsItsEventsAndLiesInOrder) {
    // 600,000 Events with 300,000 payloads span several full blocks, whose memory
    // the sorted copy reuses.
    for (int count : {2, 4000, 600000}) {
        Song song;
        Track track = backAndForth(song, count);
        std::vector<std::string> expected;
        for (EventIndex pos : eventsOf(track)) expected.push_back(eventText(track, pos));
        // Each pair of Events is out of order, so the expected walk is the original with
        // neighbours swapped.
        for (std::size_t i = 0; i + 1 < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
        const std::size_t heldBefore = heldSlots(song);
        EXPECT_TRUE(sortEvents(track));
        EXPECT_TRUE(checkTrack(track, true)) << count;
        std::vector<std::string> sorted;
        for (EventIndex pos : eventsOf(track)) sorted.push_back(eventText(track, pos));
        EXPECT_EQ(sorted, expected) << count;
        EXPECT_EQ(eventCount(track), static_cast<std::uint32_t>(count));
        // A second sort returns false because nothing had to move.
        EXPECT_FALSE(sortEvents(track));
        // Only the jumps from piece to piece: about log2 of the slots, then one a block.
        EXPECT_LE(jumps(track), 20u + count * 3 / 2 / detail::EventPool::kBlockSlots) << count;
        // Live slots are count Events plus count/2 payload records plus one per piece, and the
        // pieces number jumps + 1.
        EXPECT_EQ(liveSlots(song), static_cast<std::size_t>(count + count / 2) + jumps(track) + 1) << count;
        // The sorted copy may at most double the memory held, plus two blocks.
        EXPECT_LE(heldSlots(song), heldBefore * 2 + 2 * detail::EventPool::kBlockSlots) << count;
    }
}

TEST(Pieces, ErasedEventsAndJumpsAreSteppedOver) {
    // Events with and without payloads across many pieces; every third erased
    // while walking, then the first ones one by one: the walk, the count, the last
    // Event and the pool's hold on memory all stay right.
    Song song;
    Track track = makeTrack(song);
    std::vector<std::string> expected;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = "t" + std::to_string(i);
        if (i % 5 == 0) {
            appendNewEvent(track, static_cast<std::uint32_t>(i), 0xFF, 0x01, 0,
                           reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        } else {
            appendNewEvent(track, static_cast<std::uint32_t>(i), 0x90, 0x3C, 0x40, nullptr, 0);
        }
        if (i % 3 != 0) expected.push_back(eventText(track, lastEvent(track)));
    }
    std::uint32_t seen = 0;
    // The predicate sees each Event once, in walk order, so erasing when seen % 3 == 0 removes
    // indices 0, 3, 6 and so on, the ones expected leaves out.
    eraseEventsIf(track, [&seen](const EventNode&, EventIndex) { return seen++ % 3 == 0; });
    EXPECT_TRUE(checkTrack(track, true));
    std::vector<std::string> walked;
    for (EventIndex pos : eventsOf(track)) walked.push_back(eventText(track, pos));
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(eventCount(track), expected.size());
    EXPECT_EQ(eventText(track, lastEvent(track)), expected.back());

    // Erasing from the front down to one Event checks the storage every 997 Events left. The
    // survivor must be the last expected Event.
    while (eventCount(track) > 1) {
        eraseEvent(track, firstEvent(track));
        if (eventCount(track) % 997 == 0) {
            ASSERT_TRUE(checkTrack(track, true));
        }
    }
    EXPECT_EQ(eventText(track, firstEvent(track)), expected.back());
    EXPECT_EQ(firstEvent(track), lastEvent(track));
    // One Event and the piece it is in are all that is held.
    EXPECT_EQ(liveSlots(song), 2u);
    appendNewEvent(track, 1, 0xC0, 5, 0, nullptr, 0);
    EXPECT_EQ(trackText(track), expected.back() + " | 1 C0 05");
    // releaseEvents frees every slot and piece the Track holds and leaves it sound and empty.
    releaseEvents(track);
    EXPECT_TRUE(checkTrack(track));
    EXPECT_EQ(liveSlots(song), 0u);
}

TEST(Pieces, ATrackMovedAwayGivesBackItsBlocks) {
    // As the layout does: a long Track's Events moved into others, one by one or in
    // one walk that also drops some. The blocks the source leaves behind are given
    // back and reused, so the pool holds about one copy of the Events, not two.
    for (const bool inOneWalk : {false, true}) {
        Song song;
        Track source = makeTrack(song);
        constexpr std::uint32_t kEvents = 3'000'000;
        for (std::uint32_t i = 0; i < kEvents; ++i) {
            // Channels run 0 to 4 in turn, so each of channels 0 to 3 gets 600000 Events, at times
            // channel, channel + 5, channel + 10 and so on.
            appendNewEvent(source, i, static_cast<std::uint8_t>(0x90 | (i % 5)), 0x3C, 0x40, nullptr, 0);
        }
        const std::size_t heldBefore = heldSlots(song);
        // Held memory is sampled every 100000 Events. Staying within heldBefore plus eight blocks
        // shows the blocks the source empties are reused for the destinations.
        std::size_t heldMost = 0;
        std::vector<Track> channels;
        for (int i = 0; i < 4; ++i) channels.push_back(makeTrack(song));
        if (inOneWalk) {
            std::uint32_t seen = 0;
            const std::array<Track*, 4> destinations{&channels[0], &channels[1], &channels[2], &channels[3]};
            // The callback runs once per Event in order. Its return value picks a destination by
            // index, and -1 drops the Event.
            moveEachEventInto(source, destinations, [&](EventNode& event) -> int {
                if (++seen % 100000 == 0) heldMost = std::max(heldMost, heldSlots(song));
                const int channel = event.status & 0x0F;
                return channel == 4 ? -1 : channel;  // channel 4 dropped
            });
            EXPECT_TRUE(isEmpty(source));
        } else {
            while (!isEmpty(source)) {
                const unsigned channel = eventAt(source, firstEvent(source)).status & 0x0F;
                if (channel == 4) {
                    eraseEvent(source, firstEvent(source));
                } else {
                    detail::moveFirstEvent(channels[channel], source);
                }
                if (eventCount(source) % 100000 == 0) heldMost = std::max(heldMost, heldSlots(song));
            }
        }
        EXPECT_TRUE(checkTrack(source)) << inOneWalk;
        EXPECT_LE(heldMost, heldBefore + 8 * detail::EventPool::kBlockSlots) << inOneWalk;
        for (std::uint32_t channel = 0; channel < 4; ++channel) {
            EXPECT_EQ(eventCount(channels[channel]), kEvents / 5);
            EXPECT_TRUE(checkTrack(channels[channel], true));
            std::uint32_t expected = channel;
            for (EventIndex pos : eventsOf(channels[channel])) {
                ASSERT_EQ(eventAt(channels[channel], pos).time, expected);
                expected += 5;
            }
            releaseEvents(channels[channel]);
        }
        releaseEvents(source);
        EXPECT_EQ(liveSlots(song), 0u) << inOneWalk;
    }
}

TEST(Pieces, PayloadsOfEveryLengthKeepTheirBytesThroughMovesAndSorting) {
    // Lengths around the two- and three-slot forms, out of order so that the sort
    // copies them, then moved one by one into another Track.
    Song song;
    Track track = makeTrack(song);
    const std::size_t lengths[] = {1, 255, 65536, (std::size_t{1} << 24) - 1, std::size_t{1} << 24,
                                   (std::size_t{1} << 24) + 0x10203};
    // Times count down from 10, so the sort reverses the whole Track and the payloads come out in
    // reverse length order.
    std::uint32_t time = 10;
    for (std::size_t length : lengths) {
        // Each payload is filled with the low byte of its length, so its first and last bytes show
        // both the contents and the size survived the copies.
        const std::vector<std::uint8_t> bytes(length, static_cast<std::uint8_t>(length));
        appendNewEvent(track, time--, 0xF0, 0, 0, bytes.data(), bytes.size());
        appendNewEvent(track, time--, 0x90, 0x3C, 0x40, nullptr, 0);
    }
    EXPECT_TRUE(sortEvents(track));
    EXPECT_TRUE(checkTrack(track, true));
    Track moved = makeTrack(song);
    while (!isEmpty(track)) detail::moveFirstEvent(moved, track);
    EXPECT_TRUE(checkTrack(moved, true));
    EXPECT_TRUE(checkTrack(track));
    std::vector<std::size_t> seen;
    for (EventIndex pos : eventsOf(moved)) {
        const ByteView payload = payloadOf(moved, pos);
        if (eventAt(moved, pos).status != 0xF0) continue;
        seen.push_back(payload.size);
        EXPECT_EQ(payload.data[0], static_cast<std::uint8_t>(payload.size));
        EXPECT_EQ(payload.data[payload.size - 1], static_cast<std::uint8_t>(payload.size));
    }
    EXPECT_EQ(seen, std::vector<std::size_t>(std::rbegin(lengths), std::rend(lengths)));
    EXPECT_EQ(eventCount(moved), 12u);

    // Each as the first Event of a Track, whose first piece is the smallest.
    for (std::size_t length : lengths) {
        Track first = makeTrack(song);
        const std::vector<std::uint8_t> bytes(length, 7);
        appendNewEvent(first, 0, 0xF0, 0, 0, bytes.data(), bytes.size());
        appendNewEvent(first, 1, 0x90, 0x3C, 0x40, nullptr, 0);
        // A second payload after the note checks that a long first payload does not disturb the
        // Events after it.
        appendNewEvent(first, 2, 0xF0, 0, 0, bytes.data(), bytes.size());
        std::vector<std::size_t> sizes;
        for (EventIndex pos : eventsOf(first)) sizes.push_back(payloadOf(first, pos).size);
        EXPECT_EQ(sizes, (std::vector<std::size_t>{length, 0, length}));
    }
}

TEST(Pieces, MovingIntoAFixedSetOfTracksGivesWhatMovingEachGives) {
    // The cursors of moveEachEventInto against moving the first Event, one by one:
    // one-slot Events and Events with payloads mixed, some dropped, across many
    // pieces and blocks; the same Tracks, counts and live slots, and the source's
    // blocks given back.
    const auto build = [](Song& song) {
        Track source = makeTrack(song);
        for (std::uint32_t i = 0; i < 600000; ++i) {
            if (i % 7 == 3) {
                const std::string text = "m" + std::to_string(i % 100);
                appendNewEvent(source, i, 0xFF, 0x06, 0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
            } else {
                appendNewEvent(source, i, static_cast<std::uint8_t>(0x90 | (i % 5)), 0x3C, 0x40, nullptr, 0);
            }
        }
        return source;
    };
    // channelOf gives meta events 4, which % 4 sends into Track 0 along with channel 0. Channel 3
    // is dropped both ways.
    const auto channelOf = [](const EventNode& event) { return event.status == 0xFF ? 4 : event.status & 0x0F; };
    Song byEach;
    Track sourceA = build(byEach);
    std::array<Track, 4> each;
    for (Track& track : each) track = makeTrack(byEach);
    while (!isEmpty(sourceA)) {
        const int channel = channelOf(eventAt(sourceA, firstEvent(sourceA)));
        if (channel == 3) {
            eraseEvent(sourceA, firstEvent(sourceA));
        } else {
            detail::moveFirstEvent(each[static_cast<std::size_t>(channel % 4)], sourceA);
        }
    }
    Song byCursors;
    Track sourceB = build(byCursors);
    const std::size_t heldBefore = heldSlots(byCursors);
    std::array<Track, 4> into;
    std::array<Track*, 4> destinations;
    for (std::size_t i = 0; i < 4; ++i) {
        into[i] = makeTrack(byCursors);
        destinations[i] = &into[i];
    }
    moveEachEventInto(sourceB, destinations, [&](EventNode& event) -> int {
        const int channel = channelOf(event);
        return channel == 3 ? -1 : channel % 4;
    });
    EXPECT_TRUE(isEmpty(sourceB));
    EXPECT_TRUE(checkTrack(sourceB));
    // The source gives back its blocks as it empties, so held memory grows by at most eight
    // blocks.
    EXPECT_LE(heldSlots(byCursors), heldBefore + 8 * detail::EventPool::kBlockSlots);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(eventCount(into[i]), eventCount(each[i])) << i;
        EXPECT_EQ(trackText(into[i]), trackText(each[i])) << i;
    }
    // Equal live slots mean both ways laid the moved Events out in the same number of pieces.
    EXPECT_EQ(liveSlots(byCursors), liveSlots(byEach));
    for (std::size_t i = 0; i < 4; ++i) {
        releaseEvents(into[i]);
        releaseEvents(each[i]);
    }
    releaseEvents(sourceA);
    releaseEvents(sourceB);
    EXPECT_EQ(liveSlots(byCursors), 0u);
}

TEST(CheckTrack, FindsWhatBreaksATracksStorage) {
    // Each fault made by hand in a sound Track that spans several pieces, with
    // Events erased and payloads among them.
    const auto build = [](Song& song) {
        Track track = makeTrack(song);
        for (std::uint32_t i = 0; i < 40; ++i) {
            const std::uint8_t text[] = {'x', static_cast<std::uint8_t>(i)};
            appendNewEvent(track, i, i % 4 == 0 ? 0xFF : 0x90, i % 4 == 0 ? 0x01 : 0x3C, 0x40, text,
                           i % 4 == 0 ? sizeof text : 0);
        }
        // Erasing the second Event leaves a dead slot that the walk must step over.
        eraseEvent(track, nextEvent(track, firstEvent(track)));
        return track;
    };
    Song song;
    Track sound = build(song);
    ASSERT_TRUE(checkTrack(sound, true));
    EXPECT_TRUE(checkTrack(makeTrack(song)));
    struct Fault {
        const char* name;
        void (*make)(Track&);
        bool ordered;
    };
    // Each fault breaks one thing: the stored count, a dead first Event, the first Event's payload
    // record relabelled as a live Event, a jump whose target (held in its time field) is its own
    // slot, or a time that only the ordered check catches.
    const Fault faults[] = {
        {"a count too high", [](Track& t) { ++detail::storage(t).count; }, false},
        {"a count too low", [](Track& t) { --detail::storage(t).count; }, false},
        {"a first Event that is erased",
         [](Track& t) { eventAt(t, firstEvent(t)).kind |= detail::kDeadFlag; }, false},
        {"a payload record overwritten",
         [](Track& t) { detail::nodeAt(*detail::storage(t).pool, firstEvent(t) + 1).kind = detail::kLiveEvent; }, false},
        {"a jump into itself",
         [](Track& t) {
             for (EventIndex pos : eventsOf(t)) {
                 detail::PoolSlot* slot = &detail::slotAt(*detail::storage(t).pool, pos);
                 // Finds the first Event whose next slot is a jump and points that jump at itself.
                 if (pos + 1 != detail::storage(t).end && slot[1].event.kind == detail::kJumpSlot) {
                     slot[1].event.time = pos + 1;
                     return;
                 }
             }
         }, false},
        {"Events out of order", [](Track& t) { eventAt(t, lastEvent(t)).time = 0; }, true},
    };
    for (const Fault& fault : faults) {
        Song other;
        Track track = build(other);
        fault.make(track);
        EXPECT_FALSE(checkTrack(track, fault.ordered)) << fault.name;
        // Left unsound, it must not be released: its pool goes with its Song.
        detail::storage(track) = detail::TrackStorage{};
    }
}
