// The page's worker: converts the files it is sent, one at a time, with the
// engine. It follows the engine's glue (VorlantheEngine) and its bytes
// (engineWasm, base64) in the worker's source.
'use strict';

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The module is given its bytes: it fetches nothing.
const engineReady = VorlantheEngine({ wasmBinary: decodeBase64(engineWasm) });

function copyString(engine, text) {
  const size = engine.lengthBytesUTF8(text) + 1;
  const at = engine._malloc(size);
  if (at !== 0) engine.stringToUTF8(text, at, size);
  return at;
}

function convertWith(engine, job) {
  const input = new Uint8Array(job.bytes);
  const s = job.settings;
  const inputAt = engine._malloc(Math.max(input.length, 1));
  const nameAt = copyString(engine, job.name);
  if (inputAt === 0 || nameAt === 0) {
    engine._free(inputAt);
    engine._free(nameAt);
    throw new Error('not enough memory for a file of ' + input.length + ' bytes');
  }
  engine.HEAPU8.set(input, inputAt);
  const result = engine._vorlanthe_convert(inputAt, input.length, nameAt, s.layout, s.meta, s.division,
    s.maxShiftMs, s.dropRedundant, s.neverLarger, s.verify, s.plot);
  engine._free(inputAt);
  engine._free(nameAt);
  try {
    let output = null;
    if (engine._vorlanthe_written(result)) {
      const at = engine._vorlanthe_output(result);
      output = engine.HEAPU8.slice(at, at + engine._vorlanthe_output_size(result));
    }
    const report = JSON.parse(engine.UTF8ToString(engine._vorlanthe_record(result)));
    const console = engine.UTF8ToString(engine._vorlanthe_console(result));
    const plot = s.plot ? engine.UTF8ToString(engine._vorlanthe_plot(result)) : '';
    return {
      output,
      report,
      exitStatus: engine._vorlanthe_exit_status(result),
      console,
      plot,
      outputName: engine.UTF8ToString(engine._vorlanthe_output_name(result)),
    };
  } finally {
    engine._vorlanthe_release(result);
  }
}

self.onmessage = (event) => {
  const job = event.data;
  engineReady.then((engine) => {
    const done = convertWith(engine, job);
    self.postMessage({ id: job.id, done }, done.output ? [done.output.buffer] : []);
  }).catch((error) => {
    // The engine stopped (out of memory where it cannot say so): this worker is
    // spent; the caller starts another for what comes next.
    self.postMessage({ id: job.id, error: String(error && error.message ? error.message : error), spent: true });
    self.close();
  });
};
