#!/usr/bin/env python3
"""Checks real files against mido, an independent MIDI parser.

round-trip: reading and writing back (no pass between) keeps every event, its
time and order, as mido sees them; only what the reader drops by design differs
(empty text events, one trailing zero byte of a text).

pipeline: the program's output of a default run reads cleanly with midicsv too,
and plays every note, program change, pitch bend and sounding controller at the
same time in seconds as the input, to within the time base's rounding.

redundant: the output of a run with --drop-redundant is the default run's output
less some events, none of them a note-on that sounds, nor a meta or system event.

report: the largest timing shift that --report states agrees, to
0.01 ms, with the largest one mido measures between input and output: over every
event but ends of track (which play nothing) that both hold as many times, matched
in order, each file's events taken as a player takes them.

max-shift: with --max-shift 0 every event that plays plays where it played (to 1
microsecond), with --max-shift 5 within 5 ms; note counts stay; the stated shift
agrees with mido.

max-shift-tempo-tracks: the max-shift check on files made here whose tempo events
lie in several tracks.

Usage: compare_with_mido.py round-trip|pipeline|redundant|report|max-shift|max-shift-tempo-tracks
       READ_WRITE_TOOL|PROGRAM FILE...
"""
import os
import shutil
import subprocess
import sys
import tempfile

import mido

TEXT_TYPES = {"text", "copyright", "track_name", "instrument_name", "lyrics", "program_name", "device_name"}


def raw_meta(msg):
    """Meta events as (type byte, payload) from mido's raw view."""
    data = msg.bytes()
    # FF type len... : skip the variable-length length
    i = 2
    while data[i] & 0x80:
        i += 1
    return (data[1], bytes(data[i + 1:]))


def events_of(track, drop_read_trims):
    """(absolute tick, key) for every event of a track."""
    out = []
    now = 0
    carried = 0
    for msg in track:
        now += msg.time
        if msg.is_meta:
            kind, payload = raw_meta(msg) if not isinstance(msg, mido.UnknownMetaMessage) else (msg.type_byte, bytes(msg.data))
            if drop_read_trims and msg.type in TEXT_TYPES:
                if payload.endswith(b"\0"):
                    payload = payload[:-1]
                if not payload:
                    continue
            out.append((now, ("meta", kind, payload)))
        elif msg.type == "sysex":
            out.append((now, ("sysex", bytes(msg.data))))
        else:
            out.append((now, ("channel", tuple(msg.bytes()))))
    return out


def load(path):
    return mido.MidiFile(path, clip=True)


def round_trip(tool, path, scratch):
    out = os.path.join(scratch, "rt.mid")
    subprocess.run([tool, path, out], check=False)
    original, rewritten = load(path), load(out)
    if original.type != rewritten.type or original.ticks_per_beat != rewritten.ticks_per_beat:
        return "header differs"
    a = [events_of(t, True) for t in original.tracks]
    b = [events_of(t, False) for t in rewritten.tracks]
    # mido keeps an end of track only at a chunk's end; ours splits there too
    if a != b:
        for i, (x, y) in enumerate(zip(a, b)):
            if x != y:
                for j, (p, q) in enumerate(zip(x, y)):
                    if p != q:
                        return f"track {i} event {j}: {p} != {q}"
                return f"track {i}: {len(x)} events != {len(y)}"
        return f"{len(a)} tracks != {len(b)}"
    return None


def timed_events(midi):
    """Sounding channel events as (seconds, key, tempo variation so far), and the
    slowest tempo of the file, in microseconds per quarter note."""
    merged = mido.merge_tracks(midi.tracks)
    tempo = 500000
    seconds = 0.0
    variation = 0
    slowest = tempo
    out = []
    sounding = set()
    for msg in merged:
        seconds += mido.tick2second(msg.time, midi.ticks_per_beat, tempo)
        if msg.type == "set_tempo":
            variation += abs(msg.tempo - tempo)
            tempo = msg.tempo
            slowest = max(slowest, tempo)
        elif msg.type in ("note_on", "note_off"):
            off = msg.type == "note_off" or msg.velocity == 0
            sounding.add(msg.channel)
            key = ("off", msg.channel, msg.note) if off else ("on", msg.channel, msg.note, msg.velocity)
            out.append((seconds, key, variation))
        elif msg.type in ("program_change", "control_change", "pitchwheel", "aftertouch", "polytouch"):
            out.append((seconds, (msg.type, msg.channel) + tuple(msg.bytes()[1:]), variation))
    # channels that never play a note lose their controllers by design
    return [e for e in out if e[1][1] in sounding], slowest


def pipeline(program, path, scratch):
    copy = os.path.join(scratch, "in.mid")
    shutil.copyfile(path, copy)
    subprocess.run([program, copy], check=False, stderr=subprocess.DEVNULL)
    before, slowest = timed_events(load(copy))
    written = os.path.join(scratch, "in_.mid")
    # A second independent reader must take the output without complaint.
    csv = subprocess.run(["midicsv", written], capture_output=True)
    if csv.returncode != 0 or csv.stderr:
        return f"midicsv: {csv.stderr.decode(errors='replace').strip()}"
    output = load(written)
    after, _ = timed_events(output)
    if len(before) != len(after):
        return f"{len(before)} events became {len(after)}"
    # Every time, tempo changes included, is cut down by less than one new tick:
    # an event moves by at most one tick at the slowest tempo, plus one tick for
    # each tempo step before it, weighted by the size of that step.
    by_key_before, by_key_after = {}, {}
    for t, key, variation in before:
        by_key_before.setdefault(key, []).append((t, variation))
    for t, key, _ in after:
        by_key_after.setdefault(key, []).append(t)
    if by_key_before.keys() != by_key_after.keys():
        return "different events"
    for key, times in by_key_before.items():
        for (x, variation), y in zip(times, by_key_after[key]):
            bound = (slowest + variation) / 1e6 / output.ticks_per_beat + 1e-9
            if abs(x - y) > bound:
                return f"{key} at {x:.6f}s moved to {y:.6f}s (bound {bound:.6f}s)"
    return None


def redundant(program, path, scratch):
    outputs = []
    for options in ([], ["--drop-redundant"]):
        copy = os.path.join(scratch, "r.mid")
        shutil.copyfile(path, copy)
        subprocess.run([program, *options, copy], capture_output=True, check=False)
        outputs.append(os.path.join(scratch, "r_.mid"))
        os.replace(outputs[-1], os.path.join(scratch, f"r{len(outputs)}.mid"))
        outputs[-1] = os.path.join(scratch, f"r{len(outputs)}.mid")
    plain, reduced = load(outputs[0]), load(outputs[1])
    if len(plain.tracks) != len(reduced.tracks):
        return f"{len(plain.tracks)} tracks != {len(reduced.tracks)}"
    for number, (a, b) in enumerate(zip(plain.tracks, reduced.tracks)):
        kept = events_of(b, False)
        at = 0
        for event in events_of(a, False):
            if at < len(kept) and kept[at] == event:
                at += 1
                continue
            _, key = event
            if key[0] != "channel":
                return f"track {number}: {key} removed"
            if (key[1][0] & 0xF0) == 0x90 and key[1][2] != 0:
                return f"track {number}: a sounding note-on {key} removed"
        if at != len(kept):
            return f"track {number}: {kept[at]} is not in the default output"
    return None


def seconds_of_events(midi):
    """(seconds, key) for every event of the merged tracks but ends of track, which
    play nothing, in the order a player takes them (by tick, earlier tracks first)."""
    tempo = 500000
    seconds = 0.0
    out = []
    for msg in mido.merge_tracks(midi.tracks):
        seconds += mido.tick2second(msg.time, midi.ticks_per_beat, tempo)
        if msg.type == "end_of_track":
            continue
        if msg.type == "set_tempo":
            tempo = msg.tempo
        if msg.type in ("note_on", "note_off") and (msg.type == "note_off" or msg.velocity == 0):
            key = ("off", msg.channel, msg.note)
        elif msg.is_meta:
            key = ("meta", msg.type, str(msg.copy(time=0)))
        else:
            key = ("event", tuple(msg.bytes()))
        out.append((seconds, key))
    return out


def checked_shift(program, path, scratch, options, budget_ms=None):
    """Runs the program with --report and the options; compares the largest shift it
    states with mido's measure, and, with a budget, every event with it."""
    copy = os.path.join(scratch, "s.mid")
    shutil.copyfile(path, copy)
    done = subprocess.run([program, "--report", *options, copy], capture_output=True, check=False)
    lines = [line for line in done.stderr.decode(errors="replace").splitlines() if line.startswith("report: division")]
    if not lines:
        return "no report line"
    if "kept" in lines[0]:
        return None
    stated = float(lines[0].split("largest shift ")[1].split(" ms")[0])
    before = seconds_of_events(load(path))
    after = seconds_of_events(load(os.path.join(scratch, "s_.mid")))
    by_key_before, by_key_after = {}, {}
    for t, key in before:
        by_key_before.setdefault(key, []).append(t)
    for t, key in after:
        by_key_after.setdefault(key, []).append(t)
    # Every event that both files hold as many times, matched in order; the meta
    # filter removes some kinds, which are not compared.
    largest = 0.0
    matched = {key: times for key, times in by_key_after.items() if len(by_key_before.get(key, [])) == len(times)}
    for key, times in matched.items():
        largest = max(largest, max(abs(x - y) for x, y in zip(by_key_before[key], times)))
    if abs(largest * 1000 - stated) > 0.01:
        return f"report says {stated} ms, mido measures {largest * 1000:.4f} ms"
    if budget_ms is not None:
        for key in set(by_key_before) | set(by_key_after):
            is_note = key[0] == "off" or (key[0] == "event" and key[1][0] & 0xF0 in (0x80, 0x90))
            if is_note and len(by_key_before.get(key, [])) != len(by_key_after.get(key, [])):
                return f"{key}: {len(by_key_before.get(key, []))} notes became {len(by_key_after.get(key, []))}"
        for key, times in matched.items():
            for x, y in zip(by_key_before[key], times):
                if abs(x - y) > budget_ms / 1000 + 1e-6:
                    return f"{key} at {x:.6f} s moved to {y:.6f} s, over {budget_ms} ms"
    return None


def report(program, path, scratch):
    return checked_shift(program, path, scratch, [])


BUDGETS = (0, 5)


def max_shift(program, path, scratch):
    for budget in BUDGETS:
        problem = checked_shift(program, path, scratch, ["--max-shift", str(budget)], budget)
        if problem:
            return f"--max-shift {budget}: {problem}"
    return None


def tempo_tracks_files(folder, count=40, seed=5):
    """Files whose tempo events lie in several tracks, a few ticks apart, where a
    smaller division makes tempo events of two tracks meet on one tick; the first is
    the plain case: 500,000 and 250,000 in track 0, 1,000,000 between them in track 1."""
    import random
    rng = random.Random(seed)

    def write(name, division, tracks):
        midi = mido.MidiFile(type=1, ticks_per_beat=division)
        for events in tracks:
            track = mido.MidiTrack()
            now = 0
            for tick, msg in sorted(events, key=lambda e: e[0]):
                track.append(msg.copy(time=tick - now))
                now = tick
            midi.tracks.append(track)
        path = os.path.join(folder, name)
        midi.save(path)
        return path

    paths = [write("meeting-tempos.mid", 480, [
        [(0, mido.MetaMessage("set_tempo", tempo=500000)), (19, mido.MetaMessage("set_tempo", tempo=250000))],
        [(10, mido.MetaMessage("set_tempo", tempo=1000000)), (480, mido.Message("note_on", note=60, velocity=100)),
         (960, mido.Message("note_off", note=60))]])]
    for number in range(count):
        tracks = []
        for _ in range(rng.randint(2, 5)):
            events, now = [], 0
            for _ in range(rng.randint(3, 30)):
                now += rng.choice([0, 1, 3, 7, 19, 40, 200])
                if rng.random() < 0.3:
                    events.append((now, mido.MetaMessage("set_tempo", tempo=rng.randint(200000, 1500000))))
                else:
                    note = rng.randint(40, 80)
                    events.append((now, mido.Message("note_on", note=note, velocity=rng.randint(1, 127))))
                    events.append((now + rng.randint(1, 300), mido.Message("note_off", note=note)))
            tracks.append(events)
        paths.append(write(f"tempo-tracks-{number}.mid", rng.choice([96, 192, 384, 480, 960, 1000]), tracks))
    return paths


def main():
    mode, tool, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    if mode == "max-shift-tempo-tracks":
        # --max-shift keeps its budget where tempo events of several tracks meet.
        global BUDGETS
        BUDGETS = (0, 5, 50)
        with tempfile.TemporaryDirectory() as folder:
            return check_all("max-shift", tool, tempo_tracks_files(folder))
    return check_all(mode, tool, files)


def check_all(mode, tool, files):
    check = {"round-trip": round_trip, "pipeline": pipeline, "redundant": redundant, "report": report,
             "max-shift": max_shift}[mode]
    real = sum(1 for path in files if os.sep + os.path.join("shared", "corpus") + os.sep in path)
    print(f"{mode}: {len(files)} files, {real} of them real files from shared/corpus"
          + ("" if real else " (none found beside the checkout)"))
    failed = passed = skipped = 0
    for path in files:
        try:
            load(path)
        except Exception as error:  # mido cannot read it: nothing to compare with
            print(f"skip {os.path.basename(path)}: mido: {error}")
            skipped += 1
            continue
        with tempfile.TemporaryDirectory() as scratch:
            problem = check(tool, path, scratch)
        if problem:
            print(f"FAIL {os.path.basename(path)}: {problem}")
            failed += 1
        else:
            passed += 1
    print(f"{mode}: {passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
