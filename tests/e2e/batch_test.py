#!/usr/bin/env python3
"""Batch runs of the built program as a user would make them: folders, an output
folder, parallel jobs, interrupts, exit statuses, console bytes.

Usage: batch_test.py PROGRAM EXAMPLE_MID SCRATCH_DIR [MORE_MIDI_FILES...]
"""
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = EXAMPLE = SCRATCH = None
MORE = []
BANNER = "Vorlanthe v1.3\n"
SUMMARY = re.compile(r"batch: (\d+) in full, (\d+) partial, (\d+) failed, (\d+) skipped; "
                     r"(\d+) bytes in, (\d+) out(, [0-9.]+% (smaller|larger))?; [0-9.]+ s\n$")


def run(*args, env=None, cwd=None, timeout=120):
    environment = dict(os.environ, LANG="C.UTF-8")
    environment.pop("LC_ALL", None)
    if env:
        environment.update(env)
    done = subprocess.run([PROGRAM, *args], capture_output=True, env=environment, cwd=cwd, timeout=timeout)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def smf(body, division=96):
    return (b"MThd" + bytes([0, 0, 0, 6, 0, 0, 0, 1, division >> 8, division & 255]) + b"MTrk" +
            len(body).to_bytes(4, "big") + body)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def digest(path):
    return hashlib.sha256(read(path)).hexdigest()


def counts(err):
    """full, partial, failed, skipped from the summary line, which ends the run."""
    found = SUMMARY.search(err)
    assert found, err[-400:]
    return tuple(int(found.group(i)) for i in range(1, 5))


def headers(err):
    return re.findall(r"^\[\d+/\d+\] .*$", err, re.M)


def temporary_files(folder):
    return [n for n in os.listdir(folder) if n.startswith(".vorlanthe")] if os.path.isdir(folder) else []


def without_times(err):
    return re.sub(r"; [0-9.]+ s\n$", "\n", err)


class Batch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=SCRATCH)
        self.example = read(EXAMPLE)
        # Cut inside its last track: partly read.
        self.damaged = self.example[:len(self.example) - 40]

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def single_run_output(self, data, *options):
        """What a plain run writes for these bytes."""
        folder = tempfile.mkdtemp(dir=self.dir)
        write(os.path.join(folder, "x.mid"), data)
        run(*options, os.path.join(folder, "x.mid"))
        return read(os.path.join(folder, "x_.mid"))

    def tree(self):
        """music/ with nested folders, a loop, a non-MIDI file, a damaged file and an old output."""
        write(self.path("music", "a.mid"), self.example)
        write(self.path("music", "a_.mid"), b"an earlier output")
        write(self.path("music", "sub", "b.MID"), self.example)
        write(self.path("music", "sub", "deep", "c.kar"), self.example)
        write(self.path("music", "sub", "cut.mid"), self.damaged)
        write(self.path("music", "sub", "riff.mid"), b"RIFF\0\0\0\0RMIDdata")
        write(self.path("music", "notes.txt"), b"not for us")
        os.symlink("..", self.path("music", "sub", "loop"))

    def test_a_folder_tree(self):
        self.tree()
        code, out, err = run("--batch", self.path("music"))
        self.assertEqual((code, out), (2, b""))
        self.assertTrue(err.startswith(BANNER + "[1/5] "), err[:200])
        self.assertEqual(err.count(BANNER), 1)
        self.assertEqual(headers(err), [
            f"[1/5] {self.path('music', 'a.mid')}",
            f"[2/5] {self.path('music', 'sub', 'b.MID')}",
            f"[3/5] {self.path('music', 'sub', 'cut.mid')}",
            f"[4/5] {self.path('music', 'sub', 'deep', 'c.kar')}",
            f"[5/5] {self.path('music', 'sub', 'riff.mid')}"])
        # Each file's lines are those of a plain run, "done." included; failures name the file.
        self.assertIn("変換中\ndone.\n[2/5]", err)
        self.assertIn("これ midiファイルじゃないよ\n  input: " + self.path("music", "sub", "riff.mid") + "\n", err)
        self.assertEqual(counts(err), (3, 1, 1, 1))
        expected = self.single_run_output(self.example)
        for output in (("a_.mid",), ("sub", "b_.MID"), ("sub", "deep", "c_.kar")):
            self.assertEqual(read(self.path("music", *output)), expected, output)
        self.assertEqual(read(self.path("music", "sub", "cut_.mid")), self.single_run_output(self.damaged))
        self.assertFalse(os.path.exists(self.path("music", "sub", "riff_.mid")))
        self.assertEqual([n for n in os.listdir(self.path("music")) if n.startswith(".vorlanthe")], [])

        # A second run converts exactly the same files, not the outputs of the first.
        code2, _, err2 = run("-b", self.path("music"))
        self.assertEqual(code2, 2)
        self.assertEqual(headers(err2), headers(err))
        self.assertEqual(counts(err2), (3, 1, 1, 4))

    def test_output_folder_mirrors_the_tree(self):
        self.tree()
        before = {p: digest(os.path.join(r, p)) for r, _, files in os.walk(self.path("music")) for p in files}
        out = self.path("out", "new")
        code, _, err = run(self.path("music"), "--out-dir", out, self.path("music", "a.mid"), "-o", out)
        self.assertEqual(code, 2, err)
        # The file named again is the same file: converted once.
        self.assertIn("skipped: the same file as " + self.path("music", "a.mid") + "\n", err)
        expected = self.single_run_output(self.example)
        for output in (("a.mid",), ("sub", "b.MID"), ("sub", "deep", "c.kar")):
            self.assertEqual(read(os.path.join(out, *output)), expected, output)
        # a_.mid is a file like any other here (and no MIDI file).
        self.assertIn(f"{self.path('music', 'a_.mid')}\nFile Header チャンク'MThd'を認識できない", err)
        self.assertFalse(os.path.exists(os.path.join(out, "a_.mid")))
        self.assertEqual(counts(err), (3, 1, 2, 1))
        after = {p: digest(os.path.join(r, p)) for r, _, files in os.walk(self.path("music")) for p in files}
        self.assertEqual(after, before)
        # An output folder inside the input folder is not walked.
        code, _, err = run("-o", self.path("music", "out"), self.path("music"))
        self.assertEqual(len(headers(err)), 6)
        code, _, err = run("-o", self.path("music", "out"), self.path("music"))
        self.assertEqual(len(headers(err)), 6, err)

    def test_no_output_replaces_an_input_or_another_output(self):
        write(self.path("x", "a.mid"), self.example)
        write(self.path("y", "a.mid"), self.damaged)
        write(self.path("song.mid"), self.example)
        write(self.path("song_.mid"), self.example)
        inputs = {p: digest(self.path(*p)) for p in (("x", "a.mid"), ("y", "a.mid"), ("song.mid",), ("song_.mid",))}
        # The output folder is the inputs' own folder, spelt otherwise.
        code, _, err = run("-o", self.path("x", "..", "x"), self.path("x"))
        self.assertEqual(code, 2)
        self.assertIn("not converted: its output would replace an input of this batch: " + self.path("x", "a.mid") +
                      "\n  output: " + self.path("x", "..", "x", "a.mid") + "\n", err)
        # Two inputs, one output: the second fails, naming the first.
        code, _, err = run("-o", self.path("out"), self.path("x", "a.mid"), self.path("y", "a.mid"))
        self.assertEqual(code, 2)
        self.assertIn("not converted: its output is that of " + self.path("x", "a.mid") + "\n", err)
        self.assertEqual(read(self.path("out", "a.mid")), self.single_run_output(self.example))
        # An output of the run landing on another input.
        code, _, err = run("-b", self.path("song_.mid"), self.path("song.mid"))
        self.assertEqual(code, 2)
        self.assertIn("its output would replace an input of this batch: " + self.path("song_.mid"), err)
        self.assertEqual({p: digest(self.path(*p)) for p in inputs}, inputs)

    def test_japanese_file_names(self):
        for name in ("ピアノ.mid".encode(), "曲".encode() + b"/" + "歌.mid".encode("cp932")):
            path = os.path.join(self.dir.encode(), b"jp", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(self.example)
        code, _, err = run("-b", self.path("jp"))
        self.assertEqual(code, 0, err)
        self.assertIn("ピアノ.mid\n", err)
        self.assertTrue(os.path.exists(self.path("jp", "ピアノ_.mid")))
        self.assertTrue(os.path.exists(os.path.join(self.dir.encode(), b"jp", "曲".encode(),
                                                    "歌_.mid".encode("cp932"))))
        code, _, err = run("-o", self.path("jp-out"), self.path("jp"))
        self.assertEqual(code, 0, err)
        self.assertTrue(os.path.exists(os.path.join(self.dir.encode(), b"jp-out", "曲".encode(),
                                                    "歌.mid".encode("cp932"))))

    def test_exit_statuses_of_mixed_batches(self):
        write(self.path("good.mid"), self.example)
        write(self.path("cut.mid"), self.damaged)
        write(self.path("riff.mid"), b"RIFF\0\0\0\0")
        os.makedirs(self.path("empty", "inner"))
        write(self.path("empty", "notes.txt"), b"")
        cases = [
            (["good.mid"], 0, (1, 0, 0, 0)),
            (["good.mid", "cut.mid"], 1, (1, 1, 0, 0)),
            (["cut.mid", "good.mid", "missing.mid"], 2, (1, 1, 1, 0)),
            (["riff.mid", "good.mid"], 2, (1, 0, 1, 0)),
            (["/dev/null", "good.mid"], 2, (1, 0, 1, 0)),
        ]
        for names, status, expected in cases:
            code, _, err = run("-b", *[n if n.startswith("/") else self.path(n) for n in names])
            self.assertEqual(code, status, names)
            self.assertEqual(counts(err), expected, names)
        code, _, err = run("-b", self.path("missing.mid"))
        self.assertIn("File Openできなかった\n  input: " + self.path("missing.mid") + ": No such file or directory\n", err)
        self.assertIn("/dev/null\nFile Openできなかった\n  input: /dev/null: not a regular file\n",
                      run("-b", "/dev/null")[2])
        code, _, err = run("-b", self.path("empty"))
        self.assertEqual(code, 2)
        self.assertTrue(err.startswith(BANNER + "no MIDI file found\nbatch: 0 in full"), err)
        self.assertEqual(run("-b")[0], 255)
        self.assertEqual(run("-j", "2")[0], 255)

    def collection(self, copies):
        """The example, a damaged file and the other test files, copies times each, in folders."""
        sources = [self.example, self.damaged, b"RIFF\0\0\0\0"] + [read(p) for p in MORE]
        for copy in range(copies):
            for index, data in enumerate(sources):
                write(self.path("many", f"set{copy:03}", f"file{index:02}.mid"), data)
        return self.path("many")

    def test_two_jobs_write_and_print_what_one_does(self):
        folder = self.collection(4)
        code1, _, err1 = run("-o", self.path("one"), folder)
        code2, _, err2 = run("-o", self.path("two"), "-j", "2", folder)
        code3, _, err3 = run("-o", self.path("three"), "--jobs=0", "--quiet", folder)
        self.assertEqual(code1, code2)
        self.assertEqual(without_times(err1), without_times(err2))
        self.assertEqual(code1, code3)
        for root, _, files in os.walk(self.path("one")):
            for name in files:
                relative = os.path.relpath(os.path.join(root, name), self.path("one"))
                self.assertEqual(read(os.path.join(root, name)), read(self.path("two", relative)), relative)
                self.assertEqual(read(os.path.join(root, name)), read(self.path("three", relative)), relative)

    def test_quiet_names_only_files_with_something_to_say(self):
        self.tree()
        code, _, err = run("-q", "-b", self.path("music"))
        self.assertEqual(code, 2)
        riff = self.path("music", "sub", "riff.mid")
        cut = self.path("music", "sub", "cut.mid")
        lines = err.splitlines()
        self.assertEqual(lines[0], f"[3/5] {cut}")
        self.assertEqual(lines[2], f"  input: {cut}")
        self.assertEqual(lines[-4:-1], [f"[5/5] {riff}",
                                        "File Header チャンク'MThd'を認識できない、これ midiファイルじゃないよ",
                                        f"  input: {riff}"])
        self.assertEqual(len(lines), 7, err)
        self.assertTrue(SUMMARY.match(lines[-1] + "\n"))

    def test_an_interrupt_finishes_what_was_begun(self):
        # Files of a few MB, so that the run is still going when the signal comes.
        big = smf(b"".join(bytes([0x00, 0x90, 0x3C + (i % 24), 0x64, 0x60, 0x80, 0x3C + (i % 24), 0x40])
                           for i in range(250000)) + b"\x00\xff\x2f\x00")
        for number, jobs in ((signal.SIGINT, "1"), (signal.SIGTERM, "2")):
            folder = self.path(f"big{number}")
            for i in range(40):
                write(os.path.join(folder, f"{i:02}.mid"), big)
            process = subprocess.Popen([PROGRAM, "-b", "-j", jobs, folder], stderr=subprocess.PIPE,
                                       preexec_fn=lambda: [signal.signal(s, signal.SIG_DFL)
                                                           for s in (signal.SIGINT, signal.SIGTERM)])
            deadline = time.time() + 60
            while not os.path.exists(os.path.join(folder, "01_.mid")) and time.time() < deadline:
                time.sleep(0.01)
            process.send_signal(number)
            err = process.communicate(timeout=120)[1].decode()
            self.assertEqual(process.returncode, 128 + number, err[-300:])
            self.assertIn("\ninterrupted: the files not begun were left as they were\nbatch: ", err)
            names = os.listdir(folder)
            self.assertEqual([n for n in names if n.startswith(".vorlanthe")], [])
            outputs = sorted(n for n in names if n.endswith("_.mid"))
            self.assertLess(len(outputs), 40, (number, err[-300:]))
            full = counts(err)[0]
            self.assertEqual(len(outputs), full)
            expected = self.single_run_output(big)
            for name in outputs:
                self.assertEqual(read(os.path.join(folder, name)), expected, name)
        # A second interrupt ends the run at once, its temporary files removed.
        folder = self.path(f"big{signal.SIGINT}")
        process = subprocess.Popen([PROGRAM, "-o", self.path("again"), "-j", "2", folder], stderr=subprocess.PIPE,
                                   preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        while not temporary_files(self.path("again")) and process.poll() is None:
            time.sleep(0.001)
        process.send_signal(signal.SIGINT)
        process.send_signal(signal.SIGINT)
        process.communicate(timeout=120)
        self.assertIn(process.returncode, (-signal.SIGINT, 128 + signal.SIGINT))
        self.assertEqual(temporary_files(self.path("again")), [])

    def test_a_closed_pipe_leaves_no_temporary_file(self):
        # The console's reader goes away while files are being written: the run
        # ends as SIGPIPE ends it (a shell sees 141), its temporary files removed.
        notes = b"".join(bytes([0x00, 0x90, 0x3C + (i % 24), 0x64]) for i in range(900000))
        big = smf(b"\x00\xff\x51\x03\x07\xa1\x20" + notes + b"\x00\xff\x2f\x00")
        folder = self.path("piped")
        for i in range(6):
            write(os.path.join(folder, f"{i}.mid"), big)
        expected = self.single_run_output(big)
        for round_ in range(8):
            done = subprocess.run(["bash", "-c", '"$0" -b -j 2 "$1" 2>&1 | head -c 20 >/dev/null; '
                                   'echo "${PIPESTATUS[0]}"', PROGRAM, folder],
                                  capture_output=True, timeout=120, env=dict(os.environ, LANG="C.UTF-8"),
                                  preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_DFL))
            self.assertEqual(done.stdout.decode().strip(), "141", round_)
            names = os.listdir(folder)
            self.assertEqual([n for n in names if n.startswith(".vorlanthe")], [], round_)
            for name in names:
                if name.endswith("_.mid"):
                    self.assertEqual(read(os.path.join(folder, name)), expected, name)
                    os.remove(os.path.join(folder, name))

    def test_a_second_interrupt_at_any_moment_leaves_no_temporary_file(self):
        # Many small files on four threads, two interrupts at random moments: every
        # temporary file that stands when the run ends is removed.
        import random
        rng = random.Random(11)
        folder = self.path("many")
        note = smf(bytes.fromhex("00903C64 603C00") * 400 + b"\x00\xff\x2f\x00")
        for i in range(3000):
            write(os.path.join(folder, f"{i // 100:02}", f"{i:04}.mid"), note)
        out = self.path("many-out")
        for round_ in range(30):
            shutil.rmtree(out, ignore_errors=True)
            process = subprocess.Popen([PROGRAM, "-q", "-o", out, "-j", "4", folder], stderr=subprocess.DEVNULL,
                                       preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
            time.sleep(rng.uniform(0.05, 0.4))
            process.send_signal(signal.SIGINT)
            time.sleep(rng.uniform(0, 0.01))
            process.send_signal(signal.SIGINT)
            process.wait(timeout=120)
            left = [name for _, _, names in os.walk(out) for name in names if name.startswith(".vorlanthe")]
            self.assertEqual(left, [], round_)

    def test_an_output_folder_swapped_for_a_link_is_not_followed(self):
        # Planned outputs out/sub/b.mid; while the first, large file converts,
        # out/sub is replaced by a link to the inputs' in/sub. b.mid's output must
        # not land there, let alone replace b.mid.
        inputs, out = self.path("in"), self.path("out")
        write(os.path.join(inputs, "a.mid"), smf(bytes.fromhex("00903C64 003C00") * 3000000 + b"\x00\xff\x2f\x00"))
        write(os.path.join(inputs, "sub", "b.mid"), read(EXAMPLE))
        process = subprocess.Popen([PROGRAM, "-o", out, inputs], stderr=subprocess.PIPE,
                                   env=dict(os.environ, LANG="C.UTF-8"))
        # Once the first output is being written, the plan is made.
        deadline = time.time() + 60
        while not temporary_files(out) and process.poll() is None and time.time() < deadline:
            time.sleep(0.001)
        os.rmdir(os.path.join(out, "sub"))
        os.symlink(os.path.join(inputs, "sub"), os.path.join(out, "sub"))
        err = process.communicate(timeout=120)[1].decode()
        self.assertEqual(process.returncode, 2, err[-500:])
        self.assertEqual(read(os.path.join(inputs, "sub", "b.mid")), read(EXAMPLE))
        self.assertEqual(sorted(os.listdir(os.path.join(inputs, "sub"))), ["b.mid"])
        # The link is not opened as a folder: ENOTDIR or ELOOP, as the system tells it.
        self.assertRegex(err, "File Openできなかった\n  output: " + re.escape(os.path.join(out, "sub", "b.mid")) +
                         ": (Not a directory|Too many levels of symbolic links)\n")
        self.assertEqual(counts(err), (1, 0, 1, 0))


if __name__ == "__main__":
    PROGRAM, EXAMPLE, SCRATCH = sys.argv[1:4]
    MORE = sys.argv[4:]
    os.makedirs(SCRATCH, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=2)
