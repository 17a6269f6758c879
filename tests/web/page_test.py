#!/usr/bin/env python3
"""The browser page in headless Chromium, as a user and an embedding page use
it: files given through the file input, each download equal to the program's
output byte for byte, the figures shown equal to its --json record, the zip
holding every output, a damaged file's warning lines shown, no request made
beyond the page's own file, and vorlanthe.convert() giving the program's bytes.

Usage: page_test.py PAGE PROGRAM EXAMPLE_MID SCRATCH_DIR GENERATED_MID... -- [MIDI_FILE...]
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

PAGE = PROGRAM = EXAMPLE = SCRATCH = None
GENERATED = []
MORE_FILES = []


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def time_code_file():
    """25 frames a second, 40 ticks a frame: a division the program keeps."""
    body = bytes.fromhex("00 C0 05 00 90 3C 64 83 60 80 3C 40 00 FF 2F 00")
    return b"MThd" + bytes([0, 0, 0, 6, 0, 0, 0, 1, 0xE7, 40]) + b"MTrk" + len(body).to_bytes(4, "big") + body


def program_run(path, args):
    """The program on a copy of path in a folder of its own: (record, stderr lines, output bytes or None)."""
    folder = tempfile.mkdtemp(dir=SCRATCH)
    name = os.path.basename(path)
    shutil.copyfile(path, os.path.join(folder, name))
    environment = dict(os.environ, LANG="C.UTF-8")
    environment.pop("LC_ALL", None)
    done = subprocess.run([PROGRAM, "-q", "--json", *args, name], cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=environment, timeout=300)
    record = json.loads(done.stdout.decode("utf-8").splitlines()[0])
    output = None
    if record["output"] is not None:
        output = read_bytes(os.path.join(folder, record["output"]))
    return record, done.stderr.decode("utf-8").splitlines(), output


def size_change(bytes_in, bytes_out):
    change = 100.0 * (bytes_in - bytes_out) / bytes_in
    return "%.1f%% %s" % (abs(change), "smaller" if change >= 0 else "larger")


def save_screenshot(driver, name):
    """The whole page, for a person to look at: SCRATCH/../web-screenshots/NAME."""
    folder = os.path.join(SCRATCH, "..", "web-screenshots")
    os.makedirs(folder, exist_ok=True)
    width = driver.execute_script("return window.innerWidth")
    height = min(driver.execute_script("return document.documentElement.scrollHeight"), 8000)
    if width < 600:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": True})
    else:
        driver.set_window_size(width, height + 150)
    driver.execute_script("window.scrollTo(0, 0)")
    time.sleep(0.3)
    driver.save_screenshot(os.path.join(folder, name))


def start_browser(downloads, width=1280):
    options = webdriver.ChromeOptions()
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-default-apps", "--window-size=%d,1000" % width,
                     "--user-data-dir=" + tempfile.mkdtemp(dir=SCRATCH)]:
        options.add_argument(argument)
    options.binary_location = "/usr/bin/chromium"
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    if width < 600:
        # A window is never that narrow; a phone's screen is emulated.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": 800, "deviceScaleFactor": 1, "mobile": True})
    return driver


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.inputs = os.path.join(SCRATCH, "inputs")
        os.makedirs(cls.inputs)
        cls.files = []

        def add(name, data):
            path = os.path.join(cls.inputs, name)
            with open(path, "wb") as f:
                f.write(data)
            cls.files.append(path)

        add("example.mid", read_bytes(EXAMPLE))
        add("damaged.mid", read_bytes(EXAMPLE)[:200])
        add("time-code.mid", time_code_file())
        for index, generated in enumerate(GENERATED):
            add("generated-%d-%s" % (index, os.path.basename(generated)), read_bytes(generated))
        cls.downloads = os.path.join(SCRATCH, "downloads")
        os.makedirs(cls.downloads)
        cls.driver = start_browser(cls.downloads)
        cls.driver.get("file://" + os.path.abspath(PAGE))

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def wait_for(self, condition, seconds=120):
        deadline = time.time() + seconds
        while time.time() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.1)
        self.fail("timed out waiting")

    def give_files(self):
        self.driver.find_element(By.ID, "file-input").send_keys("\n".join(self.files))
        self.wait_converted()

    def wait_converted(self):
        wanted = "%d files converted." % len(self.files)
        self.wait_for(lambda: self.driver.find_element(By.ID, "progress-text").text == wanted)

    def rows(self):
        """Each row's cells by their class, as text."""
        return self.driver.execute_script("""
            return Array.from(document.querySelectorAll('#rows tr')).map((row) => {
              const cells = {};
              for (const td of row.cells) cells[td.className.split(' ').pop()] = td.innerText;
              const status = row.querySelector('.status');
              const messages = row.querySelector('.messages');
              const link = row.querySelector('a.download');
              return {name: row.querySelector('.name-button').textContent, cells,
                      status: status.textContent, messages: messages ? messages.textContent : '',
                      download: link ? link.getAttribute('download') : null};
            });""")

    def check_rows_against_program(self, args):
        rows = self.rows()
        self.assertEqual([row["name"] for row in rows], [os.path.basename(path) for path in self.files])
        for path, row in zip(self.files, rows):
            with self.subTest(file=os.path.basename(path), args=args):
                record, lines, output = program_run(path, args)
                self.assertEqual(row["status"], record["status"])
                self.assertEqual(row["cells"]["bytes-in"], str(record["bytes_in"]))
                self.assertEqual(row["messages"], "\n".join(lines))
                if output is None:
                    self.assertIsNone(row["download"])
                    continue
                self.assertEqual(row["download"], record["output"])
                self.assertEqual(row["cells"]["bytes-out"], str(record["bytes_out"]))
                self.assertEqual(row["cells"]["saving"], size_change(record["bytes_in"], record["bytes_out"]))
                if record["timing_kept"]:
                    self.assertEqual(row["cells"]["division"], "%d kept" % record["division_before"])
                else:
                    self.assertEqual(row["cells"]["division"],
                                     "%d → %d" % (record["division_before"], record["division_after"]))
                    self.assertEqual(row["cells"]["shift"], "%.3f ms" % record["max_shift_ms"])
                link = self.driver.find_element(By.CSS_SELECTOR, "#rows tr:nth-child(%d) a.download"
                                                % (rows.index(row) + 1))
                target = os.path.join(self.downloads, record["output"])
                if os.path.exists(target):
                    os.remove(target)
                link.click()
                self.wait_for(lambda: os.path.exists(target) and read_bytes(target) == output, 30)

    def test_1_files_in_the_page_match_the_program(self):
        self.give_files()
        self.check_rows_against_program([])
        rows = self.rows()
        damaged = rows[1]
        self.assertEqual(damaged["status"], "partial")
        self.assertIn("input: damaged.mid", damaged["messages"])
        self.assertEqual(rows[2]["cells"]["division"], "59176 kept")
        totals = self.driver.find_element(By.ID, "totals").text
        self.assertIn("%d of %d files written" % (len(self.files), len(self.files)), totals)

    def test_2_download_all_holds_every_output(self):
        zip_path = os.path.join(self.downloads, "vorlanthe-outputs.zip")
        self.driver.find_element(By.ID, "download-all").click()
        self.wait_for(lambda: os.path.exists(zip_path) and zipfile.is_zipfile(zip_path), 30)
        with zipfile.ZipFile(zip_path) as archive:
            self.assertIsNone(archive.testzip())
            held = {name: archive.read(name) for name in archive.namelist()}
        expected = {}
        for path in self.files:
            record, _, output = program_run(path, [])
            expected[record["output"]] = output
        self.assertEqual(held, expected)

    def test_3_changed_options_convert_again(self):
        Select(self.driver.find_element(By.ID, "layout")).select_by_value("one-track")
        division = self.driver.find_element(By.ID, "division")
        division.clear()
        division.send_keys("96")
        self.driver.find_element(By.ID, "meta-4").click()
        self.driver.find_element(By.ID, "verify").click()
        self.driver.find_element(By.ID, "drop-redundant").click()
        time.sleep(0.5)
        self.wait_converted()
        self.check_rows_against_program(["/F0", "/T96", "/M7", "--verify", "--drop-redundant"])
        self.driver.find_element(By.ID, "timing-budget").click()
        budget = self.driver.find_element(By.ID, "max-shift")
        budget.clear()
        budget.send_keys("3")
        time.sleep(0.5)
        self.wait_converted()
        self.check_rows_against_program(["/F0", "--max-shift", "3", "/M7", "--verify", "--drop-redundant"])

    def test_4_picture_of_the_chosen_file_by_keyboard(self):
        button = self.driver.find_elements(By.CSS_SELECTOR, ".name-button")[0]
        button.send_keys(Keys.ENTER)
        picture = self.driver.find_element(By.ID, "picture")
        self.wait_for(lambda: picture.get_attribute("complete") == "true" and picture.is_displayed()
                      and self.driver.execute_script("return arguments[0].naturalWidth", picture) > 0)
        self.assertIn("example.mid", self.driver.find_element(By.ID, "picture-caption").text)
        self.assertTrue(picture.get_attribute("alt"))
        save_screenshot(self.driver, "page-1280.png")
        self.driver.set_window_size(1280, 1000)
        # The page may not fetch even its own picture back (connect-src 'none'); the
        # API gives the same picture.
        svg = self.driver.execute_async_script("""
            const [data, done] = arguments;
            const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
            vorlanthe.convert(bytes, {name: 'example & <b>.mid', plot: true}).then((result) => done(result.plot));""",
            base64.b64encode(read_bytes(EXAMPLE)).decode("ascii"))
        self.assertTrue(svg.startswith("<svg") or svg.startswith("<?xml"))
        self.assertIn("example &amp; &lt;b&gt;.mid", svg)

    def test_5_every_control_is_labelled(self):
        unlabelled = self.driver.execute_script("""
            return Array.from(document.querySelectorAll('input, select, button')).filter((control) =>
              !(control.labels && control.labels.length) && !control.getAttribute('aria-label')
              && !control.textContent.trim()).map((control) => control.id || control.outerHTML);""")
        self.assertEqual(unlabelled, [])

    def test_6_api_gives_the_programs_bytes(self):
        script = """
            const [data, options, done] = arguments;
            const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
            vorlanthe.convert(bytes, options).then((result) => {
              let text = '';
              if (result.bytes) for (const b of result.bytes) text += String.fromCharCode(b);
              done({bytes: result.bytes ? btoa(text) : null, status: result.status, report: result.report,
                    messages: result.messages, exit_status: result.exit_status, name: result.output_name});
            }, (error) => done({error: error.name + ': ' + error.message}));"""
        cases = [({}, []), ({"layout": "per-channel", "meta": 15, "division": 480}, ["/F1", "/M15", "/T480"]),
                 ({"max_shift_ms": 5, "drop_redundant": True, "verify": True}, ["--max-shift", "5", "--drop-redundant", "--verify"]),
                 ({"never_larger": True, "layout": "keep"}, ["--never-larger", "/F2"])]
        unreadable = []
        for name, data in [("empty.mid", b""), ("text.mid", b"not a MIDI file\n"), ("header-only.mid", read_bytes(EXAMPLE)[:14])]:
            unreadable.append(os.path.join(SCRATCH, name))
            with open(unreadable[-1], "wb") as f:
                f.write(data)
        for path in self.files + unreadable + MORE_FILES:
            for options, args in cases:
                with self.subTest(file=os.path.basename(path), args=args):
                    data = base64.b64encode(read_bytes(path)).decode("ascii")
                    given = dict(options, name=os.path.basename(path))
                    result = self.driver.execute_async_script(script, data, given)
                    record, lines, output = program_run(path, args)
                    self.assertEqual(result["status"], record["status"])
                    self.assertEqual(result["exit_status"], record["exit_status"])
                    self.assertEqual(result["messages"], lines)
                    self.assertEqual(None if result["bytes"] is None else base64.b64decode(result["bytes"]), output)
                    for key in ("type", "input", "output", "seconds"):
                        record.pop(key)
                    if record["division_before"] is None:
                        # Not a MIDI file: the program stops reading after the first
                        # chunk's header; the engine is given all of it (as the Python module is).
                        record["bytes_in"] = os.path.getsize(path)
                    result["report"].pop("seconds")
                    self.assertEqual(result["report"], record)
        for options, message in [({"division": 0}, "RangeError: division must be 1 to 32767 ticks per quarter note, not 0"),
                                 ({"layout": "two"}, 'RangeError: unknown layout "two": null, "keep", "one-track" or "per-channel"'),
                                 ({"verify": 1}, "TypeError: verify must be true or false"),
                                 ({"speed": 2}, 'TypeError: unknown option "speed": layout, meta, division, max_shift_ms, '
                                                'drop_redundant, never_larger, verify, plot, name')]:
            with self.subTest(options=options):
                self.assertEqual(self.driver.execute_async_script(script, "", options), {"error": message})

    def embedding_page(self):
        """A browser on a page of its own that loads vorlanthe.js and nothing else."""
        folder = tempfile.mkdtemp(dir=SCRATCH)
        shutil.copyfile(os.path.join(os.path.dirname(PAGE), "vorlanthe.js"), os.path.join(folder, "vorlanthe.js"))
        with open(os.path.join(folder, "embed.html"), "w") as f:
            f.write('<!DOCTYPE html><title>embed</title><script src="vorlanthe.js"></script>')
        driver = start_browser(folder)
        driver.get("file://" + os.path.join(folder, "embed.html"))
        return driver

    def test_6b_vorlanthe_js_alone_in_a_page_of_its_own(self):
        driver = self.embedding_page()
        try:
            result = driver.execute_async_script("""
                const [data, done] = arguments;
                const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
                vorlanthe.convert(new Blob([bytes]), {name: 'example.mid', division: 96}).then((result) => {
                  let text = '';
                  for (const b of result.bytes) text += String.fromCharCode(b);
                  done([btoa(text), result.output_name]);
                });""", base64.b64encode(read_bytes(EXAMPLE)).decode("ascii"))
        finally:
            driver.quit()
        _, _, output = program_run(EXAMPLE, ["/T96"])
        self.assertEqual([base64.b64decode(result[0]), result[1]], [output, "example_.mid"])

    def test_6c_a_worker_that_stops_leaves_no_call_waiting(self):
        # A stand-in worker that answers its first call as the engine's does when it
        # stops (out of memory) and then, closed, never answers again.
        driver = self.embedding_page()
        self.addCleanup(driver.quit)
        outcome = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const real = window.Worker;
            let started = 0;
            window.Worker = class {
              constructor() { this.calls = 0; started++; }
              postMessage(job) {
                if (this.calls++ === 0) {
                  setTimeout(() => this.onmessage({data: {id: job.id, error: 'out of memory', spent: true}}), 0);
                }
              }
              terminate() {}
            };
            const settle = (promise) => promise.then(() => 'resolved', (error) => error.message);
            const bytes = new Uint8Array([0]);
            const calls = [settle(vorlanthe.convert(bytes)), settle(vorlanthe.convert(bytes)),
                           settle(vorlanthe.convert(bytes))];
            const late = new Promise((resolve) => setTimeout(() => resolve('still waiting'), 5000));
            Promise.all(calls.map((call) => Promise.race([call, late]))).then((answers) => {
              window.Worker = real;
              done({answers, started});
            });""")
        self.assertEqual(outcome["answers"], ["the conversion stopped: out of memory"] * 3)
        self.assertEqual(outcome["started"], 1)
        # The next call starts a worker of its own, which works.
        result = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            vorlanthe.convert(new Uint8Array(0)).then((result) => done(result.status), (error) => done(error.message));""")
        self.assertEqual(result, "failed")

    def test_7_no_request_leaves_the_page(self):
        page_url = "file://" + os.path.abspath(PAGE)
        requested = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            # The browser's own pages (a new tab, the downloads) log theirs here too.
            if message["method"] == "Network.requestWillBeSent" and (
                    message["params"].get("documentURL") == page_url
                    or message["params"].get("documentURL", "").startswith("blob:")):
                requested.append(message["params"]["request"]["url"])
        self.assertTrue(requested)
        self.maxDiff = None
        self.assertEqual(sorted(set(url[:100] for url in requested if url != page_url and not url.startswith("blob:"))), [])
        self.assertEqual(self.driver.get_cookies(), [])

    def test_8_narrow_screen(self):
        downloads = tempfile.mkdtemp(dir=SCRATCH)
        for width in (320, 360):
            driver = start_browser(downloads, width)
            try:
                driver.get("file://" + os.path.abspath(PAGE))
                driver.find_element(By.ID, "file-input").send_keys("\n".join(self.files))
                wanted = "%d files converted." % len(self.files)
                self.wait_for(lambda: driver.find_element(By.ID, "progress-text").text == wanted)
                inner = driver.execute_script("return window.innerWidth")
                self.assertEqual(inner, width)
                self.assertLessEqual(driver.execute_script("return document.documentElement.scrollWidth"), inner)
                if width == 360:
                    save_screenshot(driver, "page-360.png")
            finally:
                driver.quit()

    def test_9_dropped_files_convert_too(self):
        self.driver.find_element(By.ID, "clear").click()
        drop = """
            const [data, name] = arguments;
            const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
            const dropped = new DataTransfer();
            dropped.items.add(new File([bytes], name));
            document.getElementById('drop-zone').dispatchEvent(
              new DragEvent('drop', {dataTransfer: dropped, bubbles: true, cancelable: true}));"""
        example = base64.b64encode(read_bytes(EXAMPLE)).decode("ascii")
        self.driver.execute_script(drop, example, "dropped.kar")
        self.wait_for(lambda: self.driver.find_element(By.ID, "progress-text").text == "1 file converted.")
        # A second drop joins the list; the first file is not converted again (its
        # output keeps its object URL).
        link = "return document.querySelector('#rows tr:first-child a.download').href"
        first = self.driver.execute_script(link)
        self.driver.execute_script(drop, example, "again.smf")
        self.wait_for(lambda: self.driver.find_element(By.ID, "progress-text").text == "2 files converted.")
        self.assertEqual(self.driver.execute_script(link), first)
        rows = self.rows()
        self.assertEqual([(row["name"], row["status"], row["download"]) for row in rows],
                         [("dropped.kar", "full", "dropped_.kar"), ("again.smf", "full", "again_.smf")])


if __name__ == "__main__":
    arguments = sys.argv[1:]
    PAGE, PROGRAM, EXAMPLE, SCRATCH = arguments[:4]
    rest = arguments[4:]
    split = rest.index("--") if "--" in rest else len(rest)
    GENERATED, MORE_FILES = rest[:split], rest[split + 1:]
    if not os.path.exists(PAGE):
        sys.exit("no page at %s: make web builds it" % PAGE)
    shutil.rmtree(SCRATCH, ignore_errors=True)
    os.makedirs(SCRATCH)
    unittest.main(argv=sys.argv[:1], verbosity=2)
