// Under Node the program finds its .data and .wasm beside its own script, wherever it is run
// from (in a page, the page's address does this).
if (typeof window === 'undefined' && typeof process === 'object' && typeof require === 'function') {
  var Module = Module || {};
  Module.locateFile = Module.locateFile || function (file) { return require('path').join(__dirname, file); };
}
