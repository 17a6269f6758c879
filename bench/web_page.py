#!/usr/bin/env python3
"""The browser page's engine beside the program: each benchmark file converted
through vorlanthe.convert() in headless Chromium (the fastest of three), the
program's run on the same file (the fastest of three), and the longest the page
itself went without running a 10 ms timer while the worker converted.

Usage: bench/web_page.py PAGE PROGRAM FILE...   (Debian's python3, with python3-selenium)
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

SCRIPT = """
const [data, done] = arguments;
const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
let last = performance.now(), longest = 0;
const timer = setInterval(() => { const now = performance.now(); longest = Math.max(longest, now - last); last = now; }, 10);
const started = performance.now();
vorlanthe.convert(bytes, {name: 'bench.mid'}).then((result) => {
  const seconds = (performance.now() - started) / 1000;
  clearInterval(timer);
  done([seconds, longest, result.status, result.bytes ? result.bytes.length : 0]);
}, (error) => { clearInterval(timer); done([0, 0, 'error: ' + error.message, 0]); });
"""


def program_seconds(program, path):
    folder = tempfile.mkdtemp()
    try:
        copy = os.path.join(folder, "bench.mid")
        shutil.copyfile(path, copy)
        best = None
        for _ in range(3):
            started = time.perf_counter()
            subprocess.run([program, "-q", copy], check=False, stderr=subprocess.DEVNULL)
            elapsed = time.perf_counter() - started
            best = elapsed if best is None else min(best, elapsed)
        return best, os.path.getsize(os.path.join(folder, "bench_.mid"))
    finally:
        shutil.rmtree(folder)


def main():
    page, program, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    options = webdriver.ChromeOptions()
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                     "--no-first-run", "--user-data-dir=" + tempfile.mkdtemp()]:
        options.add_argument(argument)
    options.binary_location = "/usr/bin/chromium"
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(600)
    try:
        driver.get("file://" + os.path.abspath(page))
        print("| file | MB | page s | program s | ratio | longest page pause ms | same size |")
        print("|---|---|---|---|---|---|---|")
        for path in files:
            data = base64.b64encode(open(path, "rb").read()).decode("ascii")
            runs = [driver.execute_async_script(SCRIPT, data) for _ in range(3)]
            best = min(runs, key=lambda run: run[0])
            native, native_size = program_seconds(program, path)
            print("| %s | %.0f | %.2f | %.2f | %.1f | %.0f | %s |" % (
                os.path.basename(path), os.path.getsize(path) / 1e6, best[0], native, best[0] / native,
                max(run[1] for run in runs), "yes" if best[3] == native_size else "no (%s)" % best[2]))
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
