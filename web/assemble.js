// Puts the page together: one HTML file with everything inline (it works opened
// from disk), and the API alone as vorlanthe.js for pages that embed it.
//   node assemble.js SOURCE_DIR ENGINE_JS ENGINE_WASM FFLATE_JS VERSION OUT_DIR
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const [sourceDir, engineJs, engineWasm, fflateJs, version, outDir] = process.argv.slice(2);
const read = (file) => fs.readFileSync(file, 'utf8');
const fromSource = (name) => read(path.join(sourceDir, name));

// A placeholder replaced once, as text (no $ patterns).
function fill(text, placeholder, value) {
  const at = text.indexOf(placeholder);
  if (at < 0 || text.indexOf(placeholder, at + 1) >= 0) throw new Error('placeholder ' + placeholder + ' not once');
  return text.slice(0, at) + value + text.slice(at + placeholder.length);
}

// A string literal that can also sit inside an HTML <script> element.
function scriptString(text) {
  return JSON.stringify(text).replace(/<\//g, '<\\/').replace(/<!--/g, '<\\!--')
    .replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');
}

function inlineScript(text, name) {
  if (/<\/script|<!--/i.test(text)) throw new Error(name + ' cannot sit inside a <script> element');
  return text;
}

const wasm = fs.readFileSync(engineWasm).toString('base64');
const workerSource = read(engineJs) + '\nconst engineWasm = "' + wasm + '";\n' + fromSource('engine_worker.js');
let api = fill(fromSource('vorlanthe_api.js'), "'@WORKER_SOURCE@'", scriptString(workerSource));
api = fill(api, '@VERSION@', version);

const scripts = [
  inlineScript(read(fflateJs), 'fflate'),
  inlineScript(api, 'vorlanthe.js'),
  inlineScript(fromSource('page.js'), 'page.js'),
];
const style = fromSource('page.css');
const hash = (text) => "'sha256-" + crypto.createHash('sha256').update(text, 'utf8').digest('base64') + "'";
// Nothing but the page's own scripts runs, and nothing is fetched: the worker
// is made from a blob, its WebAssembly compiled from bytes it holds.
const policy = [
  "default-src 'none'",
  'script-src ' + scripts.map(hash).join(' ') + " 'wasm-unsafe-eval'",
  'worker-src blob:',
  'style-src ' + hash(style),
  'img-src blob:',
  "connect-src 'none'",
  "form-action 'none'",
  "base-uri 'none'",
].join('; ');

let page = fromSource('page.html');
page = fill(page, '@POLICY@', policy);
page = fill(page, '@STYLE@', style);
page = fill(page, '@SCRIPTS@', scripts.map((text) => '<script>' + text + '</script>').join('\n'));
page = page.split('@VERSION@').join(version);

fs.mkdirSync(outDir, { recursive: true });
fs.writeFileSync(path.join(outDir, 'index.html'), page);
fs.writeFileSync(path.join(outDir, 'vorlanthe.js'), api);
