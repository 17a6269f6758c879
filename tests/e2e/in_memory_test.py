#!/usr/bin/env python3
"""The in-memory entry against the program on real files: output bytes, console
text and exit status agree under every option set the comparisons use.

    in_memory_test.py PROGRAM IN_MEMORY_TOOL SCRATCH FILE...
"""
import filecmp
import os
import shutil
import subprocess
import sys

OPTION_SETS = [
    [], ["/M0"], ["/F0"], ["/F1"], ["/T96"], ["/M15", "/T480"], ["-q"], ["--report"], ["--drop-redundant"],
    ["--max-shift", "0"], ["--max-shift", "5"], ["--max-shift", "2", "--drop-redundant", "--report"],
]


def run(program, options, folder, source):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copyfile(source, os.path.join(folder, "x.mid"))
    done = subprocess.run([program] + options + ["x.mid"], cwd=folder, capture_output=True, timeout=120)
    output = os.path.join(folder, "x_.mid")
    return done.returncode, done.stderr, output if os.path.exists(output) else None


def main():
    program, tool, scratch = (os.path.abspath(path) for path in sys.argv[1:4])
    files = sys.argv[4:]
    differ = []
    for source in files:
        for options in OPTION_SETS:
            status, console, output = run(program, options, os.path.join(scratch, "program"), source)
            status2, console2, output2 = run(tool, options, os.path.join(scratch, "in-memory"), source)
            same_output = (output is None) == (output2 is None) and (
                output is None or filecmp.cmp(output, output2, shallow=False))
            if status != status2 or console != console2 or not same_output:
                differ.append("%s %s: status %d/%d, console %s, output %s" % (
                    os.path.basename(source), " ".join(options), status, status2,
                    "same" if console == console2 else "differs", "same" if same_output else "differs"))
    shutil.rmtree(scratch, ignore_errors=True)
    for line in differ:
        print(line)
    print("%d runs, %d differ" % (len(files) * len(OPTION_SETS), len(differ)))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
