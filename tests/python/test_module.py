"""The Python module against the program: the same bytes, status, report and
console for every test file and option set; damaged input as a status; bad
options as ValueError; threads at once."""
import concurrent.futures
import os
import struct

import pytest
import vorlanthe

from support import OPTION_SETS, comparable, program_run


def smf(body, format_=0, division=96):
    return b"MThd" + struct.pack(">IHHH", 6, format_, 1, division) + b"MTrk" + struct.pack(">I", len(body)) + body


def test_every_file_and_option_set_as_the_program_gives_it(program, midi_files):
    assert midi_files
    for path in midi_files:
        with open(path, "rb") as f:
            data = f.read()
        for options, arguments in OPTION_SETS:
            output, code, record, console = program_run(program, path, arguments)
            result = vorlanthe.convert(data, **options)
            where = f"{os.path.basename(path)} {options}"
            assert result.output == output, where
            assert result.exit_status == code, where
            assert result.status == record["status"], where
            assert comparable(result.report) == comparable(record), where
            # The console as the program prints it, after the banner.
            assert "Vorlanthe v1.3\n" + result.console == console.decode(), where


@pytest.mark.parametrize("name, data, status, exit_status, reason", [
    ("damaged", smf(bytes.fromhex("00903C64 603C00 00FF2F00"))[:-3], "partial", 1, "Status 読み込みでエラー"),
    ("empty", b"", "failed", 2, "File Header 読み込みでエラー"),
    ("not MIDI", b"RIFF\0\0\0\0WAVEfmt ", "failed", 2,
     "File Header チャンク'MThd'を認識できない、これ midiファイルじゃないよ"),
])
def test_damaged_input_is_a_status(name, data, status, exit_status, reason):
    result = vorlanthe.convert(data)
    assert (result.status, result.exit_status, result.report["reason"]) == (status, exit_status, reason), name
    assert (result.output is None) == (status == "failed")
    assert reason in result.console


def test_a_time_code_file_keeps_its_timing():
    data = smf(bytes.fromhex("00903C64 603C00 00FF2F00"), division=0xE728)
    result = vorlanthe.convert(data)
    assert result.status == "full"
    assert result.report["timing_kept"] is True
    assert result.report["division_after"] == 0xE728
    assert result.output[12:14] == b"\xe7\x28"


@pytest.mark.parametrize("options, message", [
    ({"division": 0}, "division must be 1 to 32767"),
    ({"division": 40000}, "division must be 1 to 32767"),
    ({"layout": "sideways"}, "unknown layout \"sideways\""),
    ({"layout": 1}, "layout must be None"),
    ({"meta": 16}, "meta must be a sum of the flags"),
    ({"max_shift_ms": -1}, "max_shift_ms must be None or 0 to 1e9"),
    ({"max_shift_ms": float("nan")}, "max_shift_ms must be None or 0 to 1e9"),
])
def test_impossible_options_raise_value_error(options, message):
    with pytest.raises(ValueError, match=message):
        vorlanthe.convert(b"", **options)


def test_bytes_like_input_and_its_type():
    with open(os.environ["VORLANTHE_EXAMPLE"], "rb") as f:
        data = f.read()
    expected = vorlanthe.convert(data).output
    assert vorlanthe.convert(bytearray(data)).output == expected
    assert vorlanthe.convert(memoryview(data)).output == expected
    with pytest.raises(TypeError):
        vorlanthe.convert("not bytes")


def test_two_threads_at_once_on_different_files_and_the_same_bytes(midi_files):
    datas = []
    for path in midi_files:
        with open(path, "rb") as f:
            datas.append(f.read())
    expected = [vorlanthe.convert(data) for data in datas]
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        for _ in range(3):
            results = list(pool.map(vorlanthe.convert, datas))
            assert [r.output for r in results] == [r.output for r in expected]
            assert [r.console for r in results] == [r.console for r in expected]
            same = list(pool.map(vorlanthe.convert, [datas[0]] * 8))
            assert all(r.output == expected[0].output for r in same)


def test_convert_file_writes_as_the_program_does(program, tmp_path):
    source = os.environ["VORLANTHE_EXAMPLE"]
    path = tmp_path / "song.mid"
    path.write_bytes(open(source, "rb").read())
    record = vorlanthe.convert_file(path)
    output, code, expected, _ = program_run(program, source, [])
    assert record["output"] == str(tmp_path / "song_.mid")
    assert (tmp_path / "song_.mid").read_bytes() == output
    assert comparable(record) == comparable(expected)
    other = vorlanthe.convert_file(str(path).encode(), tmp_path / "elsewhere.mid", division=96)
    assert other["division_after"] == 96 and (tmp_path / "elsewhere.mid").exists()
    # A failed run leaves an earlier output as it was.
    (tmp_path / "bad.mid").write_bytes(b"not midi")
    (tmp_path / "bad_.mid").write_bytes(b"earlier")
    failed = vorlanthe.convert_file(tmp_path / "bad.mid")
    assert (failed["status"], failed["output"]) == ("failed", None)
    assert (tmp_path / "bad_.mid").read_bytes() == b"earlier"
    missing = vorlanthe.convert_file(tmp_path / "none.mid")
    assert (missing["reason"], missing["system_reason"]) == ("File Openできなかった", "No such file or directory")


def test_verify_refuses_an_output_that_would_not_play_the_same_and_plot_draws_the_run(tmp_path):
    # Two tracks on one channel: a volume at tick 0 in the second, a note at tick 40
    # in the first. At division 1 both land on tick 0, the note first.
    tracks = [bytes.fromhex("28 90 3C 64 87 38 80 3C 40 00 FF 2F 00"), bytes.fromhex("00 B0 07 64 00 FF 2F 00")]
    data = b"MThd" + struct.pack(">IHHH", 6, 1, 2, 480) + b"".join(
        b"MTrk" + struct.pack(">I", len(track)) + track for track in tracks)
    refused = vorlanthe.convert(data, division=1, verify=True, plot=True)
    assert (refused.output, refused.status, refused.exit_status) == (None, "failed", 2)
    assert refused.report["reason"].startswith("verify failed: channel 1, key 60: note-on (velocity 100) at tick 40")
    assert refused.plot.startswith("<?xml") and refused.plot.count("<rect ") > 2
    passed = vorlanthe.convert(data, verify=True)
    assert passed.status == "full" and passed.output == vorlanthe.convert(data).output and passed.plot is None
    (tmp_path / "song.mid").write_bytes(data)
    record = vorlanthe.convert_file(tmp_path / "song.mid", division=1, verify=True, plot=tmp_path / "song.svg")
    assert record["status"] == "failed" and not (tmp_path / "song_.mid").exists()
    assert "</svg>" in (tmp_path / "song.svg").read_text()


def test_help_version_and_stub():
    assert vorlanthe.__version__ == "1.3"
    assert "max_shift_ms" in vorlanthe.convert.__doc__
    assert "Damaged or unreadable input is a status" in vorlanthe.convert.__doc__
    stub = os.path.join(os.path.dirname(vorlanthe.__file__), "vorlanthe.pyi")
    assert "def convert(" in open(stub).read()
