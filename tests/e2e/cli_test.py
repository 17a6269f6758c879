#!/usr/bin/env python3
"""Runs the built program as a user would: exit status, standard error bytes,
nothing on standard output, the output file next to the input.

Usage: cli_test.py PROGRAM EXAMPLE_MID SCRATCH_DIR
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

PROGRAM = EXAMPLE = SCRATCH = None
BANNER = "Vorlanthe v1.3\n"
USAGE = BANNER + "midiファイルを指定して！\nVorlanthe FilePath(\"*.mid\")\n"


def run(*args, env=None, cwd=None, timeout=60):
    environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="")
    environment.pop("LC_ALL")
    if env:
        environment.update(env)
    done = subprocess.run([PROGRAM, *args], capture_output=True, env=environment, cwd=cwd, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def smf(body, format_=0, division=96):
    return (b"MThd" + bytes([0, 0, 0, 6, 0, format_, 0, 1, division >> 8, division & 255]) + b"MTrk" +
            len(body).to_bytes(4, "big") + body)


def default_interrupts():
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=SCRATCH)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_usage_without_a_path(self):
        for args in ([], ["/T48"]):
            code, out, err = run(*args)
            self.assertEqual(code, 255)
            self.assertEqual(out, b"")
            self.assertEqual(err.decode(), USAGE)

    def test_help_and_version_on_standard_output(self):
        code, out, err = run("--help")
        self.assertEqual((code, err), (0, b""))
        self.assertTrue(out.decode().startswith(USAGE))
        self.assertIn("/T<n>", out.decode())
        self.assertIn("With several paths only the last one is read.\n", out.decode())
        self.assertIn("255 no input path was given.\n", out.decode())
        self.assertEqual(run("x.mid", "--version"), (0, BANNER.encode(), b""))

    def test_converts_the_example_next_to_it(self):
        path = os.path.join(self.dir, "example.mid")
        shutil.copyfile(EXAMPLE, path)
        code, out, err = run(path)
        self.assertEqual((code, out), (0, b""))
        text = err.decode()
        self.assertTrue(text.startswith(BANNER + "; Main Header Size 6 byte.\n"))
        self.assertTrue(text.endswith("変換中\ndone.\n"))
        with open(os.path.join(self.dir, "example_.mid"), "rb") as f:
            written = f.read()
        self.assertEqual(written[:14], b"MThd\0\0\0\6\0\1\0\4\0\x18")
        self.assertLess(len(written), os.path.getsize(path))

    def test_japanese_file_names(self):
        note = smf(bytes.fromhex("00903C64 603C00 00FF2F00"))
        for name in ("ピアノ.mid".encode(), "ピアノ.mid".encode("cp932")):
            path = os.path.join(self.dir.encode(), name)
            with open(path, "wb") as f:
                f.write(note)
            code, _, err = run(path)
            self.assertEqual(code, 0, err)
            self.assertTrue(os.path.exists(path[:-4] + b"_.mid"))

    def made_locale(self, name, source, charmap):
        locales = os.path.join(SCRATCH, "locales")
        if not os.path.isdir(os.path.join(locales, name)):
            os.makedirs(locales, exist_ok=True)
            subprocess.run(["localedef", "-i", source, "-f", charmap, os.path.join(locales, name)],
                           capture_output=True)
        if not os.path.isdir(os.path.join(locales, name)):
            self.skipTest(f"no {charmap} locale can be made here")
        return locales

    def test_eight_bit_console_shows_only_ascii_from_a_file(self):
        path = os.path.join(self.dir, "c1.mid")
        with open(path, "wb") as f:
            f.write(smf(b"\x00\xff\x01\x05\xc3\x9b31m\x00\x90\x3c\x64\x00\xff\x2f\x00"))
        # The "C" locale's ASCII keeps UTF-8, as ever.
        code, _, err = run(path, env={"LANG": "C"})
        self.assertEqual(code, 0)
        self.assertIn("テキスト:\"\u00db31m\"\n変換中\n".encode(), err)
        locales = self.made_locale("en_US.ISO-8859-1", "en_US", "ISO-8859-1")
        code, _, err = run(path, env={"LANG": "en_US.ISO-8859-1", "LOCPATH": locales})
        self.assertEqual(code, 0)
        self.assertIn("テキスト:\"\\xC3\\x9B31m\"\n変換中\n".encode(), err)

    def test_shift_jis_console(self):
        locales = self.made_locale("ja_JP.SJIS", "ja_JP", "SHIFT_JIS")
        path = os.path.join(self.dir, "n.mid")
        with open(path, "wb") as f:
            f.write(smf(b"\x00\xff\x03\x06" + "ピアノ".encode("cp932") + b"\x00\x90\x3c\x64\x00\xff\x2f\x00"))
        code, _, err = run(path, env={"LANG": "ja_JP.SJIS", "LOCPATH": locales})
        self.assertEqual(code, 0)
        self.assertIn("曲名/トラック名:\"ピアノ\"\n変換中\n".encode("cp932"), err)
        # A UTF-8 name, as notation programs write it, is shown in code page 932.
        with open(path, "wb") as f:
            f.write(smf(b"\x00\xff\x03\x0f" + "绿岛小夜曲".encode() + b"\x00\x90\x3c\x64\x00\xff\x2f\x00"))
        code, _, err = run(path, env={"LANG": "ja_JP.SJIS", "LOCPATH": locales})
        self.assertEqual(code, 0)
        self.assertIn("曲名/トラック名:\"??小夜曲\"\n".encode("cp932"), err)

    def test_text_from_a_file_cannot_drive_the_terminal(self):
        path = os.path.join(self.dir, "esc.mid")
        with open(path, "wb") as f:
            f.write(smf(b"\x00\xff\x01\x08\x1b]0;pwn\x07" + b"\x00\x90\x3c\x64\x00\xff\x2f\x00"))
        code, _, err = run(path)
        self.assertEqual(code, 0)
        self.assertIn(b'\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88:"\\x1B]0;pwn\\x07"\n', err)
        self.assertNotIn(b"\x1b", err)

    def full_device(self, options):
        """A small tmpfs holding big.mid (about 60 KB of notes) and an earlier big_.mid."""
        mount = os.path.join(self.dir, "small")
        os.makedirs(mount)
        if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", mount],
                                               capture_output=True).returncode != 0:
            self.skipTest("cannot mount a small tmpfs here")
        self.addCleanup(subprocess.run, ["umount", mount], capture_output=True)
        notes = b"".join(bytes([0, 0x90 | (i % 16), 60 + i % 12, 100]) for i in range(15000))
        with open(os.path.join(mount, "big.mid"), "wb") as f:
            f.write(smf(notes + b"\x00\xff\x2f\x00"))
        with open(os.path.join(mount, "big_.mid"), "wb") as f:
            f.write(b"earlier")
        return mount

    def assert_earlier_output_kept(self, mount):
        with open(os.path.join(mount, "big_.mid"), "rb") as f:
            self.assertEqual(f.read(), b"earlier")
        self.assertEqual(sorted(os.listdir(mount)), ["big.mid", "big_.mid"])

    def test_full_device_keeps_the_earlier_output(self):
        mount = self.full_device("size=96k")  # the output cannot fit beside the input
        code, _, err = run(os.path.join(mount, "big.mid"))
        self.assertEqual(code, 2, err.decode())
        self.assertIn("出力でエラー\ndone.\n", err.decode())
        self.assert_earlier_output_kept(mount)

    def test_no_room_for_a_temporary_file_keeps_the_earlier_output(self):
        # No inode for a temporary file, no space for the output: the earlier
        # output must not be cut short by writing it in place.
        mount = self.full_device("size=96k,nr_inodes=3")
        code, _, err = run(os.path.join(mount, "big.mid"))
        self.assertEqual(code, 2, err.decode())
        self.assertTrue(err.decode().endswith("変換中\nFile Openできなかった\ndone.\n"), err.decode())
        self.assert_earlier_output_kept(mount)

    def test_a_device_that_is_no_midi_file_is_not_read_on(self):
        code, _, err = run("/dev/zero", timeout=10)
        self.assertEqual(code, 2)
        self.assertTrue(err.decode().endswith(
            "File Header チャンク'MThd'を認識できない、これ midiファイルじゃないよ\n変換中\ndone.\n"), err.decode())

    def test_an_endless_pipe_stops_at_the_cap(self):
        fifo = os.path.join(self.dir, "endless.mid")
        os.mkfifo(fifo)

        def feed():
            try:
                with open(fifo, "wb") as f:
                    f.write(b"MThd\0\0\0\6\0\0\0\1\0\x60")
                    zeros = bytes(1 << 20)
                    while True:
                        f.write(zeros)
            except BrokenPipeError:
                pass

        feeder = threading.Thread(target=feed)
        feeder.start()
        code, _, err = run(fifo, timeout=30)
        feeder.join()
        self.assertEqual(code, 2)
        self.assertTrue(err.decode().endswith(
            "not read: a pipe or device longer than 256 MiB\n変換中\ndone.\n"), err.decode())
        self.assertEqual(os.listdir(self.dir), ["endless.mid"])

    def test_an_input_cut_short_while_it_is_read_is_no_crash(self):
        path = os.path.join(self.dir, "shrinking.mid")
        notes = bytes.fromhex("00903C64 003C00") * 6000000  # 42 MB
        for delay in (0.0, 0.01, 0.03, 0.1, 0.2):
            with open(path, "wb") as f:
                f.write(smf(notes + bytes.fromhex("00FF2F00")))
            environment = dict(os.environ, LANG="C.UTF-8")
            process = subprocess.Popen([PROGRAM, path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                       env=environment)
            time.sleep(delay)
            os.truncate(path, 1000)
            _, err = process.communicate(timeout=60)
            # Read before the cut (0), cut off (1): never killed by a signal.
            self.assertIn(process.returncode, (0, 1), f"after {delay} s: {err.decode()[-200:]}")

    @unittest.skipIf(os.environ.get("VORLANTHE_SANITIZED"), "no address-space limit under AddressSanitizer")
    def large_song_beside_an_earlier_output(self, notes):
        """large.mid of notes (7 bytes each) and an earlier large_.mid; its path."""
        path = os.path.join(self.dir, "large.mid")
        with open(path, "wb") as f:
            f.write(smf(bytes.fromhex("00903C64 003C00") * notes + bytes.fromhex("00FF2F00")))
        with open(os.path.join(self.dir, "large_.mid"), "wb") as f:
            f.write(b"earlier")
        return path

    def assert_only_large_and_its_earlier_output(self):
        with open(os.path.join(self.dir, "large_.mid"), "rb") as f:
            self.assertEqual(f.read(), b"earlier")
        self.assertEqual(sorted(os.listdir(self.dir)), ["large.mid", "large_.mid"])

    def test_out_of_memory_is_one_line_and_no_output(self):
        path = self.large_song_beside_an_earlier_output(6000000)

        def limit_memory():
            resource.setrlimit(resource.RLIMIT_AS, (160 << 20, 160 << 20))

        done = subprocess.run([PROGRAM, path], capture_output=True, env=dict(os.environ, LANG="C.UTF-8"),
                              preexec_fn=limit_memory, timeout=60)
        self.assertEqual(done.returncode, 2, done.stderr.decode()[-300:])
        self.assertTrue(done.stderr.decode().endswith("out of memory: no output written\ndone.\n"))
        self.assert_only_large_and_its_earlier_output()

    def test_a_signal_while_writing_leaves_no_temporary_file(self):
        path = self.large_song_beside_an_earlier_output(3000000)
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            caught = False
            for _ in range(10):  # until the signal lands while the output is written
                # As from a terminal: a shell's background job would start with SIGINT ignored.
                process = subprocess.Popen([PROGRAM, path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           preexec_fn=default_interrupts)
                while process.poll() is None and not any(n.startswith(".vorlanthe-") for n in os.listdir(self.dir)):
                    pass
                process.send_signal(number)
                process.wait(timeout=60)
                if process.returncode == -number:
                    caught = True
                    break
            self.assertTrue(caught, f"never caught writing for {number!r}")
            self.assert_only_large_and_its_earlier_output()

    def test_quiet_says_only_what_went_wrong(self):
        path = os.path.join(self.dir, "example.mid")
        shutil.copyfile(EXAMPLE, path)
        self.assertEqual(run("-q", path), (0, b"", b""))
        self.assertTrue(os.path.exists(os.path.join(self.dir, "example_.mid")))
        # A failure is followed by the file, the side that failed and the system's reason.
        missing = os.path.join(self.dir, "none.mid")
        self.assertEqual(run("--quiet", missing),
                         (2, b"", f"File Openできなかった\n  input: {missing}: No such file or directory\n".encode()))
        folder = os.path.join(self.dir, "folder.mid")
        os.mkdir(folder)
        self.assertEqual(run("--quiet", folder),
                         (2, b"", f"File Openできなかった\n  input: {folder}: Is a directory\n".encode()))
        # Without --quiet the same failure prints what it always printed.
        self.assertEqual(run(missing), (2, b"", (BANNER + "File Openできなかった\n変換中\ndone.\n").encode()))

    def test_system_messages_in_a_track_keep_every_note(self):
        # As a recorded live stream leaves them: the output must still read, with the whole scale.
        import mido
        keys = [60, 62, 64, 65, 67, 69, 71, 72]
        for message in ("F17F", "F21020", "F305", "F4", "F5", "F6", "F8", "F9", "FA", "FB", "FC", "FD", "FE"):
            notes = b"".join(bytes([0, 0x90, key, 100, 0x10, key, 0]) for key in keys)
            body = (b"\x00\xff\x01\x0fa C major scale" + notes[:28] + bytes.fromhex("00" + message) +
                    notes[28:] + b"\x00\xff\x2f\x00")
            path = os.path.join(self.dir, "scale.mid")
            with open(path, "wb") as f:
                f.write(smf(body))
            code, _, err = run(path)
            self.assertEqual(code, 0, message)
            self.assertIn(f"警告:MIDIフォーマット異常 Status({int(message[:2], 16)})処理強行\n変換中\n", err.decode())
            output = mido.MidiFile(os.path.join(self.dir, "scale_.mid"))
            played = [m.note for m in mido.merge_tracks(output.tracks) if m.type == "note_on" and m.velocity > 0]
            self.assertEqual(played, keys, message)

    def test_exit_status_for_damaged_and_missing_files(self):
        damaged = os.path.join(self.dir, "cut.mid")
        with open(damaged, "wb") as f:
            f.write(smf(bytes.fromhex("00903C64 603C00 00FF2F00"))[:-3])
        self.assertEqual(run(damaged)[0], 1)
        self.assertEqual(run(os.path.join(self.dir, "none.mid"))[0], 2)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "none_.mid")))


if __name__ == "__main__":
    PROGRAM, EXAMPLE, SCRATCH = sys.argv[1:4]
    os.makedirs(SCRATCH, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=2)
