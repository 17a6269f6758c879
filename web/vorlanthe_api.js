// vorlanthe.convert(bytes, options): the engine in a Web Worker of its own, so a
// page that calls it never waits. The options are the Python module's.
(function (global) {
  'use strict';

  // The worker's source: the engine's glue, its WebAssembly and engine_worker.js.
  const workerSource = '@WORKER_SOURCE@';

  const layouts = { keep: 2, 'one-track': 0, 'per-channel': 1 };
  const known = ['layout', 'meta', 'division', 'max_shift_ms', 'drop_redundant', 'never_larger', 'verify', 'plot',
    'name'];

  // The options, checked as the Python module checks them: a value no run could
  // use is the caller's mistake, a RangeError or TypeError.
  function settingsFrom(options) {
    if (options === undefined || options === null) options = {};
    if (typeof options !== 'object') throw new TypeError('options must be an object');
    for (const key of Object.keys(options)) {
      if (!known.includes(key)) throw new TypeError('unknown option "' + key + '": ' + known.join(', '));
    }
    const settings = { layout: -1, meta: 3, division: 24, maxShiftMs: -1, dropRedundant: 0, neverLarger: 0,
      verify: 0, plot: 0 };
    const layout = options.layout;
    if (layout !== undefined && layout !== null) {
      if (!Object.prototype.hasOwnProperty.call(layouts, layout)) {
        throw new RangeError('unknown layout "' + layout + '": null, "keep", "one-track" or "per-channel"');
      }
      settings.layout = layouts[layout];
    }
    if (options.meta !== undefined) {
      if (!Number.isInteger(options.meta) || options.meta < 0 || options.meta > 15) {
        throw new RangeError('meta must be a sum of the flags 1, 2, 4 and 8: 0 to 15, not ' + options.meta);
      }
      settings.meta = options.meta;
    }
    if (options.division !== undefined) {
      if (!Number.isInteger(options.division) || options.division < 1 || options.division > 32767) {
        throw new RangeError('division must be 1 to 32767 ticks per quarter note, not ' + options.division);
      }
      settings.division = options.division;
    }
    if (options.max_shift_ms !== undefined && options.max_shift_ms !== null) {
      const value = options.max_shift_ms;
      if (typeof value !== 'number' || !Number.isFinite(value) || value < 0 || value > 1e9) {
        throw new RangeError('max_shift_ms must be null or 0 to 1e9 milliseconds');
      }
      settings.maxShiftMs = value;
    }
    for (const [name, key] of [['drop_redundant', 'dropRedundant'], ['never_larger', 'neverLarger'],
      ['verify', 'verify'], ['plot', 'plot']]) {
      if (options[name] !== undefined) {
        if (typeof options[name] !== 'boolean') throw new TypeError(name + ' must be true or false');
        settings[key] = options[name] ? 1 : 0;
      }
    }
    return settings;
  }

  function nameFrom(options) {
    const name = options && options.name !== undefined ? options.name : 'input.mid';
    if (typeof name !== 'string') throw new TypeError('name must be a string');
    return name;
  }

  // A copy of the caller's bytes, for the worker to take.
  async function bytesOf(data) {
    if (typeof Blob !== 'undefined' && data instanceof Blob) return new Uint8Array(await data.arrayBuffer());
    if (data instanceof ArrayBuffer) return new Uint8Array(data.slice(0));
    if (ArrayBuffer.isView(data)) {
      return new Uint8Array(data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength));
    }
    throw new TypeError('bytes must be an ArrayBuffer, a typed array, a DataView or a Blob');
  }

  let worker = null;
  let nextId = 1;
  const waiting = new Map();

  // A worker that stopped answers nothing more: every call waiting on it (all are:
  // a new one starts only after) fails with its reason, and the next call starts another.
  function stopped(which, reason) {
    if (worker !== which) return;
    worker = null;
    which.terminate();
    for (const job of waiting.values()) job.reject(new Error('the conversion stopped: ' + reason));
    waiting.clear();
  }

  function startWorker() {
    const url = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
    const started = new Worker(url);
    started.onmessage = (event) => {
      const answer = event.data;
      if (answer.spent) {
        stopped(started, answer.error);
        return;
      }
      const job = waiting.get(answer.id);
      if (!job) return;
      waiting.delete(answer.id);
      job.resolve(resultFrom(answer.done));
    };
    started.onerror = (event) => {
      event.preventDefault();
      stopped(started, event.message || 'the worker failed');
    };
    return started;
  }

  function resultFrom(done) {
    const report = done.report;
    const status = report.status;
    for (const key of ['type', 'input', 'output']) delete report[key];
    const lines = done.console.split('\n');
    if (lines[lines.length - 1] === '') lines.pop();
    return {
      bytes: done.output,
      status,
      exit_status: done.exitStatus,
      report,
      messages: lines,
      plot: done.plot !== '' ? done.plot : null,
      output_name: done.outputName,
    };
  }

  // Converts one file's bytes; resolves to {bytes, status, exit_status, report,
  // messages, plot, output_name}. See the README.
  async function convert(data, options) {
    const settings = settingsFrom(options);
    const name = nameFrom(options);
    const bytes = await bytesOf(data);
    if (worker === null) worker = startWorker();
    const id = nextId++;
    return new Promise((resolve, reject) => {
      waiting.set(id, { resolve, reject });
      worker.postMessage({ id, bytes: bytes.buffer, name, settings }, [bytes.buffer]);
    });
  }

  // Throws what convert would reject with for these options.
  function checkOptions(options) {
    settingsFrom(options);
    nameFrom(options);
  }

  global.vorlanthe = Object.freeze({ version: '@VERSION@', convert, checkOptions });
})(typeof self !== 'undefined' ? self : this);
