#!/usr/bin/env python3
"""The Python module on a thread pool: files a second with 1 and 2 threads over
the same files (every .mid below the folders given, read into memory first),
best of 5 rounds each. The conversion lets the GIL go, so 2 threads should take
a little over half the time of one.

    PYTHONPATH=build/python/module python3 bench/python_threads.py FOLDER...
"""
import concurrent.futures
import os
import sys
import time

import vorlanthe


def midi_files(folders):
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in sorted(names):
                if name.lower().endswith((".mid", ".midi", ".kar", ".smf")):
                    yield os.path.join(root, name)


def main():
    datas = []
    for path in midi_files(sys.argv[1:]):
        with open(path, "rb") as f:
            datas.append(f.read())
    total = sum(len(d) for d in datas)
    print(f"{len(datas)} files, {total / 1e6:.1f} MB")
    best = {}
    for threads in (1, 2, 1, 2, 1, 2, 1, 2, 1, 2):
        with concurrent.futures.ThreadPoolExecutor(threads) as pool:
            started = time.perf_counter()
            for _ in pool.map(vorlanthe.convert, datas, chunksize=16):
                pass
            seconds = time.perf_counter() - started
        best[threads] = min(best.get(threads, seconds), seconds)
    for threads, seconds in sorted(best.items()):
        print(f"{threads} thread(s): {seconds:.3f} s, {len(datas) / seconds:.0f} files/s")
    print(f"speed-up with 2 threads: {best[1] / best[2]:.2f}")


if __name__ == "__main__":
    main()
