#!/usr/bin/env python3
"""--verify and --plot as a user runs them: verify passes on real files under
the comparisons' option sets and changes no output; a run whose output would
not play the same fails, writes nothing and keeps an earlier output; the picture
is well-formed SVG that renders, with one bar a note on small files, and a batch
writes one picture a file below the plot folder.

Usage: verify_plot_test.py PROGRAM EXAMPLE_MID SCRATCH_DIR SHARED_CHANNEL_MID [MIDI_FILE...]
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import mido

PROGRAM = EXAMPLE = SCRATCH = SHARED = None
FILES = []
OPTION_SETS = [[], ["/M0"], ["/F0"], ["/F1"], ["/T96"], ["/M15", "/T480"], ["-q"], ["--report"],
               ["--drop-redundant"], ["--max-shift", "0"], ["--max-shift", "5"],
               ["--max-shift", "2", "--drop-redundant", "--report"]]


def run(*args, cwd=None, stdin=b""):
    environment = dict(os.environ, LANG="C.UTF-8")
    environment.pop("LC_ALL", None)
    done = subprocess.run([PROGRAM, *args], input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=environment, cwd=cwd, timeout=300)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def smf(tracks, division=480):
    data = b"MThd" + bytes([0, 0, 0, 6, 0, 1, 0, len(tracks), division >> 8, division & 255])
    for body in tracks:
        data += b"MTrk" + len(body).to_bytes(4, "big") + body
    return data


# Two Tracks on one channel: a volume at tick 0 in the second, a note at tick 40
# in the first. Division 1 puts both at tick 0, where the first Track plays first:
# the note would start before its volume.
VOLUME_AFTER_NOTE = smf([bytes.fromhex("28 90 3C 64 87 38 80 3C 40 00 FF 2F 00"),
                         bytes.fromhex("00 B0 07 64 00 FF 2F 00")])


def note_ons(path):
    return sum(1 for track in mido.MidiFile(path).tracks for message in track
               if message.type == "note_on" and message.velocity > 0)


class Verify(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=SCRATCH)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def converted(self, source, options):
        path = os.path.join(self.dir, "x.mid")
        output = os.path.join(self.dir, "x_.mid")
        shutil.copyfile(source, path)
        if os.path.exists(output):
            os.remove(output)
        code, _, err = run(*options, path)
        return code, (read_bytes(output) if os.path.exists(output) else None), err

    def test_real_files_verify_and_keep_their_outputs(self):
        for source in [EXAMPLE] + FILES:
            for options in OPTION_SETS:
                with self.subTest(file=os.path.basename(source), options=options):
                    code, output, _ = self.converted(source, options)
                    checked_code, checked, err = self.converted(source, ["--verify"] + options)
                    self.assertNotIn("verify failed", err)
                    self.assertEqual((checked_code, checked), (code, output))
                    if "--report" in options and output is not None:
                        self.assertRegex(err, r"report: verified: \d+ note events and \d+ tempo changes play as "
                                              r"in the input\n")

    def test_channels_shared_by_tracks_verify_when_laid_out_anew(self):
        # Laid out by channel or in one track, each channel's Events keep their order.
        for options in (["/F0"], ["/F1"], ["/F1", "--max-shift", "2"]):
            with self.subTest(options=options):
                code, _, err = self.converted(SHARED, ["--verify"] + options)
                self.assertEqual(code, 0, err)

    def test_an_output_that_would_not_play_the_same_is_not_written(self):
        path = os.path.join(self.dir, "song.mid")
        output = os.path.join(self.dir, "song_.mid")
        with open(path, "wb") as f:
            f.write(VOLUME_AFTER_NOTE)
        with open(output, "wb") as f:
            f.write(b"earlier")
        code, _, err = run("--verify", "/T1", path)
        self.assertEqual(code, 2)
        self.assertIn("verify failed: channel 1, key 60: note-on (velocity 100) at tick 40 (0.042 s) in the input "
                      "plays with controller 7 at 100, in the output with controller 7 at none\n", err)
        self.assertEqual(read_bytes(output), b"earlier")
        # The same run without --verify writes it, as it always has.
        self.assertEqual(run("/T1", path)[0], 0)
        self.assertNotEqual(read_bytes(output), b"earlier")

    def test_a_failed_check_is_a_failed_file_in_a_batch_and_its_record(self):
        folder = os.path.join(self.dir, "in")
        os.mkdir(folder)
        with open(os.path.join(folder, "bad.mid"), "wb") as f:
            f.write(VOLUME_AFTER_NOTE)
        shutil.copyfile(EXAMPLE, os.path.join(folder, "good.mid"))
        code, out, err = run("--verify", "--json", "/T1", "-b", folder)
        self.assertEqual(code, 2, err)
        records = {os.path.basename(r["input"]): r for r in map(json.loads, out.decode().splitlines())
                   if r["type"] == "file"}
        self.assertEqual(records["bad.mid"]["status"], "failed")
        self.assertTrue(records["bad.mid"]["reason"].startswith("verify failed: channel 1, key 60"))
        self.assertEqual(records["good.mid"]["status"], "full")

    def test_standard_input_is_read_again_from_what_was_kept(self):
        code, out, err = run("--verify", "--report", "-", stdin=read_bytes(EXAMPLE))
        self.assertEqual(code, 0, err)
        self.assertIn("report: verified: 54 note events and 0 tempo changes play as in the input\n", err)
        self.assertEqual(out, self.converted(EXAMPLE, [])[1])


class Plot(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=SCRATCH)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def check_svg(self, svg_path):
        done = subprocess.run(["xmllint", "--noout", svg_path], capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        png = svg_path + ".png"
        done = subprocess.run(["rsvg-convert", "-o", png, svg_path], capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertGreater(os.path.getsize(png), 1000)
        with open(svg_path, encoding="utf-8") as f:
            return f.read()

    @staticmethod
    def bars(svg, group):
        body = re.search(r'<g id="%s"[^>]*>(.*?)\n</g>\n<g id=' % group, svg, re.S).group(1)
        return body.count("<rect ")

    def test_small_files_have_a_bar_a_note_on_each_side(self):
        for source in [EXAMPLE] + FILES:
            if os.path.getsize(source) > 60000:
                continue
            with self.subTest(file=os.path.basename(source)):
                path = os.path.join(self.dir, "x.mid")
                shutil.copyfile(source, path)
                svg_path = os.path.join(self.dir, "x.svg")
                code, _, err = run("-q", "--plot", svg_path, path)
                self.assertIn(code, (0, 1), err)
                svg = self.check_svg(svg_path)
                notes = note_ons(path)
                self.assertEqual(self.bars(svg, "input-notes"), notes)
                self.assertEqual(self.bars(svg, "output-notes"), notes)
                self.assertIn(">x.mid</text>", svg)

    def test_large_files_stay_small_and_names_stay_well_formed(self):
        largest = max([EXAMPLE] + FILES, key=os.path.getsize)
        name = os.fsdecode(b"a&b<c> \xff\xfe \xe6\xad\x8c.mid")
        path = os.path.join(self.dir, name)
        shutil.copyfile(largest, path)
        svg_path = os.path.join(self.dir, "big.svg")
        code, _, err = run("-q", "--verify", "--plot", svg_path, path)
        self.assertEqual(code, 0, err)
        svg = self.check_svg(svg_path)
        self.assertLess(os.path.getsize(svg_path), 2_500_000)
        self.assertIn("a&amp;b&lt;c&gt; \ufffd\ufffd \u6b4c.mid", svg)

    def test_a_batch_writes_a_picture_a_file_below_the_plot_folder(self):
        source = os.path.join(self.dir, "in")
        os.makedirs(os.path.join(source, "sub"))
        shutil.copyfile(EXAMPLE, os.path.join(source, "a.mid"))
        shutil.copyfile(EXAMPLE, os.path.join(source, "sub", "b.mid"))
        plots = os.path.join(self.dir, "plots")
        code, _, err = run("-q", "-o", os.path.join(self.dir, "out"), "--plot", plots, source)
        self.assertEqual(code, 0, err)
        found = sorted(os.path.relpath(os.path.join(root, f), plots)
                       for root, _, files in os.walk(plots) for f in files)
        self.assertEqual(found, ["a.mid.svg", os.path.join("sub", "b.mid.svg")])
        for picture in found:
            self.check_svg(os.path.join(plots, picture))

    def test_a_picture_that_cannot_be_written_says_so(self):
        path = os.path.join(self.dir, "x.mid")
        shutil.copyfile(EXAMPLE, path)
        code, _, err = run("-q", "--plot", os.path.join(self.dir, "no", "such", "x.svg"), path)
        self.assertEqual(code, 0)
        self.assertIn("plot not written: ", err)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "x_.mid")))


if __name__ == "__main__":
    PROGRAM, EXAMPLE, SCRATCH, SHARED = sys.argv[1:5]
    FILES = sys.argv[5:]
    os.makedirs(SCRATCH, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=1)
