#!/usr/bin/env python3
"""--drop-redundant changes nothing that plays: on every file given and on small
cases made here, the outputs with and without it render to the same samples with
fluidsynth, and mido finds the same note-ons and the same note-offs of sounding keys
in both, at the same times.

Usage: redundant_render_test.py PROGRAM SOUNDFONT SCRATCH_DIR FILE...
"""
import os
import shutil
import subprocess
import sys
import tempfile

import mido


def smf(format_, division, *bodies):
    out = b"MThd" + bytes([0, 0, 0, 6, 0, format_, 0, len(bodies), division >> 8, division & 255])
    for body in bodies:
        out += b"MTrk" + len(body).to_bytes(4, "big") + body
    return out


def cases():
    """Small files where judging events in the input's order changed what plays."""
    end = bytes.fromhex("00 FF 2F 00")
    return {
        # Track 0's note-off at tick 3 plays first on the new tick 0; Track 1's
        # note-off at 6 ends its note and must stay, or the note hangs.
        "hanging-note.mid": smf(1, 480, bytes.fromhex("03 80 3C 00 8E 7D 90 40 64 83 60 80 40 00 00 FF 2F 00"),
                                bytes.fromhex("00 90 3C 64 06 80 3C 00 00 FF 2F 00")),
        # Volume 30 in Track 1 at 5 plays after Track 0's 120 at 12: the note at 20
        # must sound at 30.
        "volume.mid": smf(1, 480, bytes.fromhex("00 B0 07 1E 0C B0 07 78") + end,
                          bytes.fromhex("05 B0 07 1E 0F 90 3C 64 14 B0 07 1E 81 20 80 3C 00") + end),
        # A bank select between two program changes to the same number.
        "bank.mid": smf(0, 96, bytes.fromhex("00 B0 00 00 00 C0 50 00 90 3C 64 60 80 3C 00"
                                             "00 B0 00 08 00 C0 50 00 90 3C 64 60 80 3C 00") + end),
        # A pitch bend and a second strike of a key at one new tick.
        "bend-and-strikes.mid": smf(1, 480, bytes.fromhex("00 E0 00 40 07 E0 36 3B 50 90 3C 64 07 90 3C 64"
                                                          "83 00 80 3C 00 05 80 3C 00") + end,
                                    bytes.fromhex("03 E0 00 40 81 00 E0 36 3B") + end),
    }


def convert(program, path, scratch, name, options):
    copy = os.path.join(scratch, name + ".mid")
    shutil.copyfile(path, copy)
    subprocess.run([program, "-q", *options, copy], capture_output=True, check=False)
    return os.path.join(scratch, name + "_.mid")


def render(soundfont, path):
    raw = path + ".raw"
    done = subprocess.run(["fluidsynth", "-n", "-i", "-q", "-F", raw, "-r", "8000", "-O", "s16", soundfont, path],
                          capture_output=True)
    if done.returncode != 0:
        raise RuntimeError(f"fluidsynth: {done.stderr.decode(errors='replace')}")
    with open(raw, "rb") as f:
        return f.read()


def played_notes(path):
    """Note-ons, and note-offs of keys that sound, with their times in seconds."""
    midi = mido.MidiFile(path)
    sounding = {}
    out = []
    seconds = 0.0
    tempo = 500000
    for msg in mido.merge_tracks(midi.tracks):
        seconds += mido.tick2second(msg.time, midi.ticks_per_beat, tempo)
        if msg.type == "set_tempo":
            tempo = msg.tempo
        elif msg.type == "note_on" and msg.velocity > 0:
            sounding[(msg.channel, msg.note)] = sounding.get((msg.channel, msg.note), 0) + 1
            out.append((round(seconds, 9), "on", msg.channel, msg.note, msg.velocity))
        elif msg.type in ("note_on", "note_off") and sounding.get((msg.channel, msg.note), 0) > 0:
            sounding[(msg.channel, msg.note)] -= 1
            out.append((round(seconds, 9), "off", msg.channel, msg.note))
    return out


def check(program, soundfont, path, scratch):
    plain = convert(program, path, scratch, "plain", [])
    reduced = convert(program, path, scratch, "reduced", ["--drop-redundant"])
    if not os.path.exists(plain) or not os.path.exists(reduced):
        return "no output"
    if played_notes(plain) != played_notes(reduced):
        return "mido finds other notes"
    if render(soundfont, plain) != render(soundfont, reduced):
        return "renders differently"
    return None


def main():
    program, soundfont, scratch, files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    os.makedirs(scratch, exist_ok=True)
    made = tempfile.mkdtemp(dir=scratch)
    for name, data in cases().items():
        with open(os.path.join(made, name), "wb") as f:
            f.write(data)
        files.append(os.path.join(made, name))
    failed = passed = 0
    for path in files:
        with tempfile.TemporaryDirectory(dir=scratch) as work:
            problem = check(program, soundfont, path, work)
        if problem:
            print(f"FAIL {os.path.basename(path)}: {problem}")
            failed += 1
        else:
            passed += 1
    shutil.rmtree(made, ignore_errors=True)
    print(f"redundant renders: {passed} passed, {failed} failed")
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
