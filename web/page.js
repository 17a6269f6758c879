// The page: files in, one row each, outputs out, a picture of the chosen one.
// Every text from a file or the engine goes in as text, never as HTML.
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);
  // {name, file, result, error, url (the output's download), plot (SVG), doneIn (the
  // generation its result is of, -1 when none)}
  const entries = [];
  let generation = 0;  // options changed: results of an older one are dropped
  let selected = null;
  let pictureUrl = null;

  // The options as vorlanthe.convert takes them.
  function currentOptions() {
    const asked = {};
    const layout = $('layout').value;
    if (layout !== '') asked.layout = layout;
    let meta = 0;
    for (const flag of [1, 2, 4, 8]) if ($('meta-' + flag).checked) meta += flag;
    asked.meta = meta;
    if ($('timing-budget').checked) {
      asked.max_shift_ms = Number($('max-shift').value);
      if ($('max-shift').value.trim() === '') asked.max_shift_ms = NaN;
    } else {
      asked.division = Number($('division').value);
    }
    asked.drop_redundant = $('drop-redundant').checked;
    asked.never_larger = $('never-larger').checked;
    asked.verify = $('verify').checked;
    return asked;
  }

  // printf's %.1f: the nearest, a tie to the even digit.
  function oneDecimal(value) {
    const tenfold = value * 10;
    if (Number.isInteger(value * 4) && Math.abs(tenfold - Math.floor(tenfold)) === 0.5) {
      const floor = Math.floor(tenfold);
      return ((floor % 2 === 0 ? floor : floor + 1) / 10).toFixed(1);
    }
    return value.toFixed(1);
  }

  // "16.6% smaller" or "3.0% larger", as the program's report says it.
  function sizeChange(bytesIn, bytesOut) {
    const change = 100 * (bytesIn - bytesOut) / bytesIn;
    return oneDecimal(change >= 0 ? change : -change) + (change >= 0 ? '% smaller' : '% larger');
  }

  function cell(row, label, text, className) {
    const td = document.createElement('td');
    td.dataset.label = label;
    if (className) td.className = className;
    if (text !== undefined) td.textContent = text;
    row.appendChild(td);
    return td;
  }

  function setProgress(done, total, text) {
    $('progress').max = Math.max(total, 1);
    $('progress').value = done;
    $('progress-text').textContent = text;
  }

  const hasOutput = (entry) => entry.result !== null && entry.result.bytes !== null;

  function downloadLink(entry) {
    const link = document.createElement('a');
    if (!entry.url) entry.url = URL.createObjectURL(new Blob([entry.result.bytes], { type: 'audio/midi' }));
    link.href = entry.url;
    link.download = entry.result.output_name;
    link.textContent = entry.result.output_name;
    link.className = 'download';
    return link;
  }

  function renderRow(entry) {
    const row = document.createElement('tr');
    if (entry === selected) row.className = 'selected';
    const nameCell = cell(row, 'File', undefined, 'file-cell');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'name-button';
    button.textContent = entry.name;
    button.setAttribute('aria-label', 'Show the notes of ' + entry.name);
    button.addEventListener('click', () => select(entry));
    nameCell.appendChild(button);
    const result = entry.result;
    const report = result ? result.report : null;
    cell(row, 'Bytes in', report ? String(report.bytes_in) : String(entry.file.size), 'number bytes-in');
    const written = hasOutput(entry);
    cell(row, 'Bytes out', written ? String(report.bytes_out) : '—', 'number bytes-out');
    cell(row, 'Saving', written && report.bytes_in > 0 ? sizeChange(report.bytes_in, report.bytes_out) : '—',
      'number saving');
    let division = '—';
    let shift = '—';
    if (report && report.division_before !== null) {
      division = report.timing_kept ? report.division_before + ' kept'
        : report.division_before + ' → ' + report.division_after;
      shift = report.timing_kept ? '0.000 ms' : report.max_shift_ms.toFixed(3) + ' ms';
    }
    const divisionCell = cell(row, 'Division', division, 'division');
    if (report && report.timing_kept) divisionCell.title = 'A time-code or zero division: the timing is kept as it is.';
    cell(row, 'Largest shift', shift, 'number shift');
    const statusCell = cell(row, 'Status', undefined, 'status-cell');
    const status = document.createElement('span');
    if (entry.error) {
      status.textContent = 'failed';
      status.className = 'status status-failed';
    } else if (result) {
      status.textContent = result.status;
      status.className = 'status status-' + result.status;
    } else {
      status.textContent = 'waiting';
      status.className = 'status status-waiting';
    }
    statusCell.appendChild(status);
    const lines = entry.error ? [entry.error] : result ? result.messages : [];
    if (lines.length > 0) {
      const messages = document.createElement('div');
      messages.className = 'messages';
      messages.textContent = lines.join('\n');
      statusCell.appendChild(messages);
    }
    const outputCell = cell(row, 'Output', undefined, 'output-cell');
    if (written) outputCell.appendChild(downloadLink(entry)); else outputCell.textContent = '—';
    return row;
  }

  function renderTotals() {
    const totals = $('totals');
    totals.textContent = '';
    const done = entries.filter(hasOutput);
    if (entries.length === 0) return;
    const row = document.createElement('tr');
    const bytesIn = done.reduce((sum, entry) => sum + entry.result.report.bytes_in, 0);
    const bytesOut = done.reduce((sum, entry) => sum + entry.result.report.bytes_out, 0);
    cell(row, 'Total', done.length + ' of ' + entries.length + ' files written', 'file-cell');
    cell(row, 'Bytes in', String(bytesIn), 'number total-in');
    cell(row, 'Bytes out', String(bytesOut), 'number total-out');
    cell(row, 'Saving', bytesIn > 0 ? sizeChange(bytesIn, bytesOut) : '—', 'number total-saving');
    totals.appendChild(row);
  }

  function renderActions() {
    renderTotals();
    $('download-all').disabled = !entries.some(hasOutput);
    $('clear').disabled = entries.length === 0;
  }

  function render() {
    const rows = $('rows');
    rows.textContent = '';
    entries.forEach((entry) => rows.appendChild(renderRow(entry)));
    renderActions();
  }

  // One file's row again, when its conversion is done: a long list is not redrawn
  // for each file.
  function renderOne(entry) {
    const index = entries.indexOf(entry);
    const rows = $('rows');
    if (index < 0 || index >= rows.children.length) return;
    rows.replaceChild(renderRow(entry), rows.children[index]);
    renderActions();
  }

  function forgetOutputs(entry) {
    if (entry.url) URL.revokeObjectURL(entry.url);
    entry.url = null;
    entry.result = null;
    entry.error = null;
    entry.plot = null;
    entry.doneIn = -1;
  }

  // The options of the current generation, checked; null while they are not usable.
  let options = null;

  function takeOptions() {
    try {
      const asked = currentOptions();
      vorlanthe.checkOptions(asked);
      options = asked;
      if (entries.length === 0) setProgress(0, 0, 'No files yet.');
    } catch (error) {
      options = null;
      setProgress(0, entries.length, 'Options: ' + error.message);
    }
  }

  function convertedCount() {
    return entries.filter((entry) => entry.doneIn === generation).length;
  }

  // Converts, one at a time, every file not yet converted with the current options;
  // files added meanwhile join the queue, and a change of options starts it again.
  let working = false;
  async function work() {
    if (working || options === null) return;
    working = true;
    try {
      for (;;) {
        const entry = entries.find((candidate) => candidate.doneIn !== generation);
        if (!entry || options === null) break;
        const ours = generation;
        const done = convertedCount();
        setProgress(done, entries.length, 'Converting ' + (done + 1) + ' of ' + entries.length + ': ' + entry.name);
        let result = null;
        let error = null;
        try {
          const bytes = new Uint8Array(await entry.file.arrayBuffer());
          result = await vorlanthe.convert(bytes, Object.assign({ name: entry.name }, options));
        } catch (failure) {
          error = failure.message;
        }
        if (ours !== generation || !entries.includes(entry)) continue;
        entry.result = result;
        entry.error = error;
        entry.doneIn = ours;
        renderOne(entry);
      }
    } finally {
      working = false;
    }
    if (options === null || entries.length === 0) return;
    const done = convertedCount();
    setProgress(done, entries.length, done === 1 ? '1 file converted.' : done + ' files converted.');
    if (selected === null) select(entries[0]);
    else showPicture(selected);
  }

  // New options: every file again.
  function convertAll() {
    generation++;
    entries.forEach(forgetOutputs);
    render();
    takeOptions();
    work();
  }

  async function showPicture(entry) {
    const ours = generation;
    const picture = $('picture');
    const caption = $('picture-caption');
    if (!entry.result || options === null) return;
    caption.textContent = 'Drawing the notes of ' + entry.name + '…';
    try {
      if (!entry.plot) {
        const bytes = new Uint8Array(await entry.file.arrayBuffer());
        const result = await vorlanthe.convert(bytes, Object.assign({ name: entry.name, plot: true }, options));
        if (ours !== generation || selected !== entry) return;
        entry.plot = result.plot;
      }
      if (pictureUrl) URL.revokeObjectURL(pictureUrl);
      pictureUrl = null;
      if (!entry.plot) {
        picture.hidden = true;
        caption.textContent = entry.name + ': nothing could be read to draw.';
        return;
      }
      pictureUrl = URL.createObjectURL(new Blob([entry.plot], { type: 'image/svg+xml' }));
      picture.src = pictureUrl;
      picture.alt = 'The notes of ' + entry.name + ' before and after: time across, keys up, the input faint under '
        + 'the output, moved notes circled, the tempo below.';
      picture.hidden = false;
      caption.textContent = entry.name + ': the input faint, the output on top, every note that moved more than '
        + '1 ms circled, the tempo below.';
    } catch (error) {
      caption.textContent = entry.name + ': ' + error.message;
    }
  }

  function select(entry) {
    selected = entry;
    render();
    showPicture(entry);
  }

  function addFiles(files) {
    for (const file of files) {
      entries.push({ name: file.name, file, result: null, error: null, url: null, plot: null, doneIn: -1 });
    }
    render();
    if (options === null) takeOptions();
    work();
  }

  // Outputs of one name in the zip get " (2)", " (3)" before their extension.
  function zipName(name, taken) {
    let candidate = name;
    const dot = name.lastIndexOf('.');
    for (let n = 2; taken.has(candidate); n++) {
      candidate = dot > 0 ? name.slice(0, dot) + ' (' + n + ')' + name.slice(dot) : name + ' (' + n + ')';
    }
    taken.add(candidate);
    return candidate;
  }

  function downloadAll() {
    const files = {};
    const taken = new Set();
    for (const entry of entries) {
      if (hasOutput(entry)) {
        // MIDI outputs are already small: stored, not deflated.
        files[zipName(entry.result.output_name, taken)] = [entry.result.bytes, { level: 0 }];
      }
    }
    const zipped = fflate.zipSync(files);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([zipped], { type: 'application/zip' }));
    link.download = 'vorlanthe-outputs.zip';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  $('file-input').addEventListener('change', (event) => {
    addFiles(Array.from(event.target.files));
    event.target.value = '';
  });
  const zone = $('drop-zone');
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('over');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('over'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('over');
    addFiles(Array.from(event.dataTransfer.files));
  });
  // A file dropped beside the zone is not opened by the browser in the page's place.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());

  let pending = null;
  $('options').addEventListener('input', () => {
    clearTimeout(pending);
    pending = setTimeout(convertAll, 250);
  });
  $('options').addEventListener('submit', (event) => event.preventDefault());
  $('download-all').addEventListener('click', downloadAll);
  $('clear').addEventListener('click', () => {
    generation++;
    entries.forEach(forgetOutputs);
    entries.length = 0;
    selected = null;
    $('picture').hidden = true;
    $('picture-caption').textContent = 'Choose a file\'s name in the table to see its notes.';
    setProgress(0, 0, 'No files yet.');
    render();
  });
})();
