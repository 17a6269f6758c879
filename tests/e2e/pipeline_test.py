#!/usr/bin/env python3
"""The program in pipelines, run as a script would run it: standard input and
output, lists of files, shards across machines, JSON records, held-back warnings,
never larger, runs that resume, and a progress line on a terminal.

Usage: pipeline_test.py PROGRAM EXAMPLE_MID SCRATCH_DIR [MIDI_FILE...]
"""
import json
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

PROGRAM = EXAMPLE = SCRATCH = None
FILES = []
BANNER = "Vorlanthe v1.3\n"


def run(*args, stdin=b"", stdout=subprocess.PIPE, cwd=None, timeout=120):
    environment = dict(os.environ, LANG="C.UTF-8")
    environment.pop("LC_ALL", None)
    done = subprocess.run([PROGRAM, *args], input=stdin, stdout=stdout, stderr=subprocess.PIPE, env=environment,
                          cwd=cwd, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def smf(body, format_=0, division=96):
    return (b"MThd" + bytes([0, 0, 0, 6, 0, format_, 0, 1, division >> 8, division & 255]) + b"MTrk" +
            len(body).to_bytes(4, "big") + body)


class StandardStreams(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=SCRATCH)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def named_run(self, options, data):
        """The program's run on the bytes as a file: status, output (None when none), console."""
        path = os.path.join(self.dir, "x.mid")
        output = os.path.join(self.dir, "x_.mid")
        with open(path, "wb") as f:
            f.write(data)
        if os.path.exists(output):
            os.remove(output)
        code, out, err = run(*options, path)
        self.assertEqual(out, b"")
        written = None
        if os.path.exists(output):
            with open(output, "rb") as f:
                written = f.read()
        return code, written, err.decode().replace(path, "IN").replace(output, "OUT")

    def inputs(self):
        damaged = smf(bytes.fromhex("00903C64 603C00 00FF2F00"))[:-3]
        yield "example", read_bytes(EXAMPLE)
        yield "damaged", damaged
        yield "not midi", b"RIFF....WAVE"
        yield "empty", b""
        for path in FILES:
            yield os.path.basename(path), read_bytes(path)

    def test_a_pipe_and_stdout_give_what_a_file_run_writes(self):
        # Through "-" and through -c: the same bytes on standard output as the
        # named run writes, the same exit status and the same console, where
        # only the names of the two ends differ.
        for name, data in self.inputs():
            for options in ([], ["-q"], ["/T96", "--report"], ["-q", "--max-shift", "5", "--drop-redundant"]):
                with self.subTest(file=name, options=options):
                    code, written, console = self.named_run(options, data)
                    expected_out = written if written is not None else b""
                    piped = run(*options, "-", stdin=data)
                    self.assertEqual(piped[0], code)
                    self.assertEqual(piped[1], expected_out)
                    self.assertEqual(piped[2].decode().replace("standard input", "IN").replace(
                        "standard output", "OUT"), console)
                    path = os.path.join(self.dir, "x.mid")
                    if written is not None:
                        os.remove(os.path.join(self.dir, "x_.mid"))
                    named = run(*options, "-c", path)
                    self.assertEqual(named[0], code)
                    self.assertEqual(named[1], expected_out)
                    self.assertEqual(named[2].decode().replace(path, "IN").replace("standard output", "OUT"),
                                     console)
                    self.assertFalse(os.path.exists(os.path.join(self.dir, "x_.mid")))

    def test_the_long_option_and_the_last_path(self):
        path = os.path.join(self.dir, "x.mid")
        shutil.copyfile(EXAMPLE, path)
        code, out, _ = run("--stdout", "elsewhere.mid", path)
        self.assertEqual(code, 0)
        self.assertEqual(out[:4], b"MThd")
        code, out, _ = run(path, "-", stdin=read_bytes(EXAMPLE))
        self.assertEqual((code, out[:4]), (0, b"MThd"))

    def test_a_pipe_longer_than_256_mib_is_not_read(self):
        head = b"MThd\0\0\0\6\0\0\0\1\0\x60MTrk\x7f\xff\xff\xff"
        process = subprocess.Popen([PROGRAM, "-q", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)

        def feed():
            try:
                process.stdin.write(head)
                block = b"\0" * (1 << 20)
                for _ in range(260):
                    process.stdin.write(block)
            except BrokenPipeError:
                pass
            finally:
                try:
                    process.stdin.close()
                except BrokenPipeError:
                    pass

        feeder = threading.Thread(target=feed)
        feeder.start()
        with process:
            out = process.stdout.read()
            err = process.stderr.read()
            process.wait(timeout=120)
        feeder.join()
        self.assertEqual(process.returncode, 2)
        self.assertEqual(out, b"")
        self.assertEqual(err.decode(), "not read: a pipe or device longer than 256 MiB\n  input: standard input\n")

    def test_usage_errors(self):
        for args, line in (
            (["-b", "-"], "- (standard input) is one file, not part of a batch"),
            (["-o", "out", "x.mid", "-"], "- (standard input) is one file, not part of a batch"),
            (["-b", "-c", "x.mid"], "--stdout takes one file's output, not a batch's"),
            (["--stdout", "-o", "out", "x.mid"], "--stdout takes one file's output, not a batch's"),
        ):
            with self.subTest(args=args):
                self.assertEqual(run(*args, cwd=self.dir), (255, b"", (BANNER + line + "\n").encode()))
        self.assertEqual(os.listdir(self.dir), [])

    def test_refuses_a_terminal_without_reading(self):
        # Standard input stays open and empty: a program that read it would wait.
        leader, follower = pty.openpty()
        reading, writing = os.pipe()
        try:
            for args in (["-"], ["-c", EXAMPLE], ["-q", "--stdout", EXAMPLE]):
                with self.subTest(args=args):
                    done = subprocess.run([PROGRAM, *args], stdin=reading, stdout=follower, stderr=subprocess.PIPE,
                                          timeout=20)
                    self.assertEqual(done.returncode, 255)
                    self.assertEqual(done.stderr.decode(), BANNER +
                                     "not written to a terminal: send standard output to a file or a pipe\n")
        finally:
            for descriptor in (leader, follower, reading, writing):
                os.close(descriptor)

    def test_a_failed_write_to_stdout_is_a_failed_run(self):
        with open("/dev/full", "wb") as full:
            code, _, err = run("-q", "-", stdin=read_bytes(EXAMPLE), stdout=full)
        self.assertEqual(code, 2)
        self.assertEqual(err.decode(), "not written: standard output failed\n"
                         "  output: standard output: No space left on device\n")


def tree(root):
    """Every file below root: its path below it -> its bytes."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = read_bytes(path)
    return found


class Collection(unittest.TestCase):
    """A collection of MIDI files in folders, converted from lists and in shards."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=SCRATCH)
        self.music = os.path.join(self.dir, "music")
        sources = [EXAMPLE] + FILES
        self.names = []
        for i in range(24):
            name = os.path.join(f"set{i % 3}", f"sub{i % 2}", f"song {i}.mid")
            os.makedirs(os.path.join(self.music, os.path.dirname(name)), exist_ok=True)
            shutil.copyfile(sources[i % len(sources)], os.path.join(self.music, name))
            self.names.append(name)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def converted(self, *args, stdin=b""):
        code, out, err = run("-q", *args, stdin=stdin, cwd=self.dir)
        self.assertEqual(out, b"")
        return code, err.decode()

    def test_lists_keep_their_folders_below_the_output_folder(self):
        names = [os.path.join("music", name) for name in self.names[:5]]
        absolute = os.path.join(self.music, self.names[5])
        for label, data, options, outputs in (
            ("lines", "\n".join(names) + "\n", [], names),
            ("windows lines, blank lines", "\r\n".join(names) + "\r\n\r\n", [], names),
            ("NUL", "\0".join(names) + "\0", ["-0"], names),
            ("folders walked", "music/set0\nmusic/set1/sub1\n", [],
             [os.path.join("music", n) for n in self.names if n.startswith(("set0", os.path.join("set1", "sub1")))]),
            ("absolute without its root", absolute + "\n", [], [absolute.lstrip("/")]),
            ("no way out of the folder", "./music/../" + names[0] + "\n", [], names[:1]),
        ):
            for source in ("file", "stdin"):
                with self.subTest(list=label, source=source):
                    out = os.path.join(self.dir, "out")
                    shutil.rmtree(out, ignore_errors=True)
                    if source == "file":
                        with open(os.path.join(self.dir, "list"), "w", newline="") as f:
                            f.write(data)
                        code, err = self.converted("--files-from", "list", *options, "-o", "out")
                    else:
                        code, err = self.converted("--files-from", "-", *options, "-o", "out", stdin=data.encode())
                    self.assertEqual(code, 0, err)
                    self.assertEqual(err.splitlines()[:-1], [])  # the summary alone
                    self.assertEqual(sorted(tree(out)), sorted(outputs))

    def test_a_list_in_list_order_and_beside_the_inputs(self):
        names = [os.path.join("music", name) for name in reversed(self.names[:4])]
        with open(os.path.join(self.dir, "list"), "w") as f:
            f.write("\n".join(names))
        code, out, err = run("--files-from", "list", cwd=self.dir)
        self.assertEqual(code, 0)
        shown = [line.split("] ", 1)[1] for line in err.decode().splitlines() if line.startswith("[")]
        self.assertEqual(shown, names)
        for name in names:
            self.assertTrue(os.path.exists(os.path.join(self.dir, name[:-4] + "_.mid")))

    def test_list_errors(self):
        for args, code, line in (
            (["--files-from", "none.txt"], 2, "list of files not read: none.txt: No such file or directory"),
            (["--files-from", "music"], 2, "list of files not read: music: Is a directory"),
            (["--files-from"], 255, "--files-from needs a file (- for standard input)"),
            (["-0", "music"], 255, "--null goes with --files-from"),
            (["--files-from", "-", "-"], 255, "- (standard input) is one file, not part of a batch"),
        ):
            with self.subTest(args=args):
                self.assertEqual(run(*args, cwd=self.dir), (code, b"", (BANNER + line + "\n").encode()))

    def test_shards_split_a_collection_once_whatever_its_mount_point(self):
        code, _ = self.converted("-o", "whole", "music")
        self.assertEqual(code, 0)
        whole = tree(os.path.join(self.dir, "whole"))
        # Four shards through GNU parallel, each into a folder of its own: each
        # file in exactly one, byte for byte as one batch writes it.
        done = subprocess.run(["parallel", "--will-cite", PROGRAM, "-q", "--shard", "{}/4", "-o", "shard{}", "music",
                               ":::", "1", "2", "3", "4"], cwd=self.dir, capture_output=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        parts = [tree(os.path.join(self.dir, f"shard{k}")) for k in range(1, 5)]
        self.assertEqual(sum(len(part) for part in parts), len(whole))
        self.assertTrue(all(part for part in parts))
        joined = {}
        for part in parts:
            joined.update(part)
        self.assertEqual(joined, whole)
        # The same collection under another mount point, and grown: the files
        # it had stay in their shards.
        moved = os.path.join(self.dir, "elsewhere", "mnt")
        os.makedirs(os.path.dirname(moved))
        shutil.copytree(self.music, moved)
        for i in range(10):
            shutil.copyfile(EXAMPLE, os.path.join(moved, "set1", f"new {i}.mid"))
        for k in range(1, 5):
            code, _ = self.converted("--shard", f"{k}/4", "-o", f"again{k}", moved)
            self.assertEqual(code, 0)
            again = tree(os.path.join(self.dir, f"again{k}"))
            self.assertEqual({name: again[name] for name in parts[k - 1]}, parts[k - 1])
            self.assertFalse(set(again) & (set(whole) - set(parts[k - 1])))

    def test_shard_counts_and_an_empty_shard(self):
        one = os.path.join(self.music, self.names[0])
        results = [run("--shard", f"{k}/2", one, cwd=self.dir) for k in (1, 2)]
        summaries = [err.decode().splitlines()[-1] for _, _, err in results]
        self.assertEqual([code for code, _, _ in results], [0, 0])
        self.assertEqual(sorted(line.split(";")[0] for line in summaries),
                         ["batch: 0 in full, 0 partial, 0 failed, 0 skipped",
                          "batch: 1 in full, 0 partial, 0 failed, 0 skipped"])
        self.assertNotIn("no MIDI file found", "".join(err.decode() for _, _, err in results))
        for value in ("0/3", "4/3", "3", "a/b", "1/", "/2", "1/99999999999"):
            with self.subTest(shard=value):
                self.assertEqual(run("--shard", value, "music", cwd=self.dir),
                                 (255, b"", (BANNER + f"--shard needs K/N, 1 <= K <= N: \"{value}\"\n").encode()))


def records(out):
    """Every line of standard output parsed as JSON: the file records and the run's."""
    lines = out.decode("utf-8", "surrogateescape").splitlines()
    parsed = [json.loads(line) for line in lines]
    return [r for r in parsed if r["type"] == "file"], [r for r in parsed if r["type"] == "run"]


class JsonRecords(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=SCRATCH)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.dir.encode(), name if isinstance(name, bytes) else name.encode())
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_a_record_a_file_in_the_order_found_with_its_hash(self):
        import xxhash
        sources = [EXAMPLE] + FILES
        for i, source in enumerate(sources):
            self.write(f"in/{i:03d}.mid", read_bytes(source))
        self.write("in/zz cut.mid", smf(bytes.fromhex("00903C64 603C00 00FF2F00"))[:-3])
        self.write("in/zz not midi.mid", b"RIFF....WAVE")
        for jobs in ("1", "2"):
            with self.subTest(jobs=jobs):
                code, out, err = run("-q", "--json", "-j", jobs, "-o", "out", "in", "in/000.mid", cwd=self.dir)
                files, runs = records(out)
                names = sorted(os.listdir(os.path.join(self.dir, "in")))
                self.assertEqual([r["input"] for r in files], [os.path.join("in", n) for n in names] + ["in/000.mid"])
                self.assertEqual(code, 2)
                self.assertEqual(len(runs), 1)
                self.assertEqual(json.loads(out.decode().splitlines()[-1])["type"], "run")  # the last line
                by_status = {}
                for record in files:
                    by_status.setdefault(record["status"], []).append(record)
                    if record["output"] is None:
                        self.assertIsNone(record["xxh3_128"])
                        continue
                    written = read_bytes(os.path.join(self.dir, record["output"]))
                    self.assertEqual(record["bytes_out"], len(written))
                    self.assertEqual(record["xxh3_128"], xxhash.xxh3_128_hexdigest(written))
                    self.assertEqual(record["bytes_in"], os.path.getsize(os.path.join(self.dir, record["input"])))
                cut, = [r for r in files if r["input"] == "in/zz cut.mid"]
                self.assertEqual((cut["status"], cut["exit_status"]), ("partial", 1))
                self.assertTrue(cut["reason"])
                bad, = [r for r in files if r["input"] == "in/zz not midi.mid"]
                self.assertEqual((bad["status"], bad["exit_status"], bad["output"]), ("failed", 2, None))
                self.assertIn("midiファイルじゃないよ", bad["reason"])
                self.assertIsNone(bad["division_after"])
                self.assertEqual(files[-1]["status"], "skipped")
                run_record = runs[0]
                self.assertEqual(run_record["files"], len(files))
                self.assertEqual((run_record["full"], run_record["partial"], run_record["failed"],
                                  run_record["skipped"], run_record["exit_status"]),
                                 (len(by_status["full"]), 1, 1, 1, 2))
                summary = err.decode().splitlines()[-1]
                self.assertTrue(summary.startswith(f"batch: {run_record['full']} in full, 1 partial, 1 failed"))

    def test_a_missing_file_and_a_single_run(self):
        code, out, _ = run("--json", "-q", "none.mid", cwd=self.dir)
        files, runs = records(out)
        self.assertEqual(code, 2)
        self.assertEqual((files[0]["status"], files[0]["reason"], files[0]["system_reason"]),
                         ("failed", "File Openできなかった", "No such file or directory"))
        self.assertEqual(runs[0]["failed"], 1)
        path = self.write("one.mid", read_bytes(EXAMPLE))
        code, out, err = run("--json", path)
        files, runs = records(out)
        self.assertEqual((code, files[0]["status"], files[0]["output"]), (0, "full", path.decode()[:-4] + "_.mid"))
        self.assertTrue(err.decode().startswith(BANNER))  # the console is as it was, on standard error

    def test_hostile_names_come_back_exactly(self):
        names = [b"quote\"s.mid", b"back\\slash.mid", b"tab\tand\x01control.mid", b"new\nline.mid",
                 b"latin1 \xe9t\xe9.mid", "ピアノ.mid".encode("cp932"), "日本語.mid".encode(),
                 b"cut utf8 \xe3\x81.mid", b"surrogate \xed\xa0\x80.mid"]
        for name in names:
            self.write(b"in/" + name, read_bytes(EXAMPLE))
        code, out, _ = run("-q", "--json", "-o", "out", "in", cwd=self.dir)
        self.assertEqual(code, 0)
        files, _ = records(out)
        self.assertEqual(sorted(os.fsencode(r["input"]) for r in files), sorted(b"in/" + n for n in names))
        self.assertEqual(sorted(os.fsencode(r["output"]) for r in files), sorted(b"out/" + n for n in names))
        self.assertEqual(len(out.splitlines()), len(names) + 1)  # a newline in a name stays escaped
        out.decode("utf-8")  # and every record is well-formed UTF-8, whatever the names

    def test_usage_error_with_standard_output(self):
        for args in (["--json", "-"], ["--json", "-c", "x.mid"]):
            with self.subTest(args=args):
                self.assertEqual(run(*args, cwd=self.dir), (
                    255, b"", (BANNER + "--json writes its records to standard output: not with - or --stdout\n").encode()))


class HeldWarnings(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=SCRATCH)
        # Zero bytes in a track: a warning for every one.
        self.path = os.path.join(self.dir, "zeros.mid")
        with open(self.path, "wb") as f:
            f.write(smf(b"\x00" * 5000 + b"\x00\x90\x3c\x64\x00\xff\x2f\x00"))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_quiet_and_json_hold_repeats_back(self):
        warning = "警告:MIDIフォーマット異常 Status(0)処理強行"
        code, _, err = run(self.path)
        self.assertEqual(code, 0)
        self.assertEqual(err.decode().count(warning), 5000)  # every one, as ever
        for args in (["-q"], ["--json"], ["-q", "-b"], ["--json", "-b", "-j", "2"]):
            with self.subTest(args=args):
                code, out, err = run(*args, self.path)
                lines = err.decode().splitlines()
                self.assertEqual(code, 0)
                self.assertEqual(lines.count(warning), 10)
                self.assertIn("4990 more like: " + warning, lines)
                if "--json" in args:
                    self.assertEqual(records(out)[0][0]["warnings"], 5000)
                if "-q" in args:
                    held = lines.index("4990 more like: " + warning)
                    self.assertEqual(lines[held + 1], "  input: " + self.path)


class NeverLargerAndResume(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=SCRATCH)
        self.inputs = os.path.join(self.dir, "in")
        os.makedirs(self.inputs)
        for path in [EXAMPLE] + FILES:
            shutil.copyfile(path, os.path.join(self.inputs, os.path.basename(path)))
        # A format 0 file of one note: converted, it is no smaller.
        with open(os.path.join(self.inputs, "tiny.mid"), "wb") as f:
            f.write(smf(bytes.fromhex("00903C64 603C00 00FF2F00")))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_a_file_that_would_grow_is_kept_as_it_was(self):
        for options in ([], ["/M0", "/T480"], ["/F1", "--drop-redundant"]):
            with self.subTest(options=options):
                shutil.rmtree(os.path.join(self.dir, "plain"), ignore_errors=True)
                shutil.rmtree(os.path.join(self.dir, "never"), ignore_errors=True)
                code, _, err = run("-q", *options, "-o", "plain", "in", cwd=self.dir)
                self.assertEqual(code, 0, err)
                self.assertNotIn(b"kept", err)  # the summary is as it was without the option
                code, out, err = run("-q", "--json", "--never-larger", *options, "-o", "never", "in", cwd=self.dir)
                self.assertEqual(code, 0, err)
                files, runs = records(out)
                kept = 0
                for record in files:
                    name = os.path.relpath(record["input"], "in")
                    original = read_bytes(os.path.join(self.inputs, name))
                    plain = read_bytes(os.path.join(self.dir, "plain", name))
                    never = read_bytes(os.path.join(self.dir, "never", name))
                    if len(plain) < len(original):
                        self.assertEqual((never, record["status"]), (plain, "full"), name)
                    else:
                        kept += 1
                        self.assertEqual((never, record["status"]), (original, "kept"), name)
                        self.assertEqual(record["bytes_out"], len(original))
                self.assertGreaterEqual(kept, 1)
                self.assertEqual(runs[0]["kept"], kept)
                self.assertIn(f", {kept} kept; ".encode(), err)

    def test_kept_through_the_standard_streams_and_in_the_report(self):
        tiny = read_bytes(os.path.join(self.inputs, "tiny.mid"))
        for args in (["--never-larger", "-q", "-"], ["--never-larger", "-q", "-c", "in/tiny.mid"]):
            with self.subTest(args=args):
                self.assertEqual(run(*args, stdin=tiny, cwd=self.dir), (0, tiny, b""))
        code, _, err = run("--never-larger", "-q", "--report", "in/tiny.mid", cwd=self.dir)
        self.assertEqual(code, 0)
        self.assertEqual(read_bytes(os.path.join(self.inputs, "tiny_.mid")), tiny)
        self.assertIn(b"report: kept the input: converted, it was 33 bytes, no smaller\n", err)

    def test_skip_existing_resumes_a_stopped_run(self):
        code, _, _ = run("-q", "-o", "out", "in", cwd=self.dir)
        self.assertEqual(code, 0)
        out = os.path.join(self.dir, "out")
        names = sorted(os.listdir(out))
        before = {name: read_bytes(os.path.join(out, name)) for name in names}
        # A run stopped half way: half the outputs are missing; one input changed since.
        for name in names[::2]:
            os.remove(os.path.join(out, name))
        changed = names[1]
        earlier = os.path.getmtime(os.path.join(self.inputs, changed)) - 10
        os.utime(os.path.join(out, changed), (earlier, earlier))
        code, stdout, err = run("-q", "--json", "--skip-existing", "-o", "out", "in", cwd=self.dir)
        self.assertEqual(code, 0, err)
        files, runs = records(stdout)
        converted = sorted(os.path.relpath(r["input"], "in") for r in files if r["status"] == "full")
        self.assertEqual(converted, sorted(names[::2] + [changed]))
        self.assertEqual(runs[0]["skipped"], len(names) - len(converted))
        self.assertEqual({name: read_bytes(os.path.join(out, name)) for name in names}, before)
        self.assertIn(f"0 failed, {runs[0]['skipped']} skipped;".encode(), err)
        # Run again: nothing left to do.
        code, stdout, _ = run("-q", "--json", "--skip-existing", "-o", "out", "in", cwd=self.dir)
        self.assertEqual((code, records(stdout)[1][0]["skipped"]), (0, len(names)))
        code, _, err = run("--skip-existing", "in/tiny.mid", cwd=self.dir)
        self.assertEqual(code, 0)
        self.assertIn(b"[1/1] in/tiny.mid\n", err)


def on_terminal_stderr(args, cwd):
    """Runs the program with standard error on a terminal: its exit status and
    the bytes the terminal received."""
    leader, follower = pty.openpty()
    process = subprocess.Popen([PROGRAM, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=follower, cwd=cwd)
    os.close(follower)
    received = b""
    while True:
        try:
            piece = os.read(leader, 65536)
        except OSError:  # the terminal is gone once the program has ended
            break
        if not piece:
            break
        received += piece
    process.stdout.close()
    code = process.wait(timeout=120)
    os.close(leader)
    return code, received


class Progress(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=SCRATCH)
        for i in range(40):
            shutil.copyfile(EXAMPLE, os.path.join(self.dir, f"{i:02d}.mid"))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_a_quiet_batch_on_a_terminal_shows_one_line_and_erases_it(self):
        for args in (["-q"], ["--json"], ["-q", "-j", "2"]):
            with self.subTest(args=args):
                out = os.path.join(self.dir, "out")
                shutil.rmtree(out, ignore_errors=True)
                code, shown = on_terminal_stderr([*args, "-o", out, self.dir], self.dir)
                self.assertEqual(code, 0)
                text = shown.decode().replace("\r\n", "\n")  # the terminal's own line ends
                self.assertIn("\r[40/40] 100%, 14 KB, ", text)
                self.assertRegex(text, r"\r\[1/40\] 2%, 367 bytes, [0-9.]+ files/s, [0-9:]+ left")
                # Erased before the summary, which stands alone on its line.
                before, summary = text.rsplit("\r", 1)
                self.assertTrue(before.endswith(" "))
                self.assertTrue(summary.startswith("batch: 40 in full"), summary)

    def test_never_when_standard_error_is_no_terminal_or_the_run_not_quiet(self):
        code, _, err = run("-q", "-o", "out", ".", cwd=self.dir)
        self.assertEqual(code, 0)
        self.assertNotIn(b"\r", err)
        self.assertNotIn(b"files/s", err)
        code, shown = on_terminal_stderr(["-o", "out2", "."], self.dir)
        self.assertEqual(code, 0)
        self.assertNotIn(b"files/s", shown)


if __name__ == "__main__":
    PROGRAM, EXAMPLE, SCRATCH = sys.argv[1:4]
    FILES = sys.argv[4:]
    os.makedirs(SCRATCH, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=2)
