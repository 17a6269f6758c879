#!/usr/bin/env python3
"""The program in pipelines, run as a script would run it: standard input and
output.

Usage: pipeline_test.py PROGRAM EXAMPLE_MID SCRATCH_DIR [MIDI_FILE...]
"""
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


if __name__ == "__main__":
    PROGRAM, EXAMPLE, SCRATCH = sys.argv[1:4]
    FILES = sys.argv[4:]
    os.makedirs(SCRATCH, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=2)
