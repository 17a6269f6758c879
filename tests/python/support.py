"""The program's own run on a file, to compare the module with."""
import json
import os
import shutil
import subprocess
import tempfile

# The module's option names and the program's arguments for them.
OPTION_SETS = [
    ({}, []),
    ({"meta": 0, "division": 96}, ["/M0", "/T96"]),
    ({"layout": "one-track", "meta": 15}, ["/F0", "/M15"]),
    ({"layout": "per-channel", "drop_redundant": True}, ["/F1", "--drop-redundant"]),
    ({"layout": "keep", "division": 480}, ["/F2", "/T480"]),
    ({"max_shift_ms": 5}, ["--max-shift", "5"]),
    ({"max_shift_ms": 0, "never_larger": True}, ["--max-shift", "0", "--never-larger"]),
    ({"verify": True, "drop_redundant": True}, ["--verify", "--drop-redundant"]),
]


def program_run(program, path, arguments):
    """The program on a copy of the file: its output bytes (or None), exit
    status, --json record and console (without the banner)."""
    folder = tempfile.mkdtemp()
    try:
        copy = os.path.join(folder, "x.mid")
        shutil.copyfile(path, copy)
        done = subprocess.run([program, "--json", *arguments, copy], capture_output=True)
        output_path = os.path.join(folder, "x_.mid")
        output = None
        if os.path.exists(output_path):
            with open(output_path, "rb") as f:
                output = f.read()
        record = json.loads(done.stdout.decode().splitlines()[0])
        return output, done.returncode, record, done.stderr
    finally:
        shutil.rmtree(folder)


def comparable(record):
    """A record's fields that do not depend on paths or timing."""
    return {key: value for key, value in record.items() if key not in ("type", "input", "output", "seconds")}
