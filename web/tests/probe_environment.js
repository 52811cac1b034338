// The numerics probe under node: its .wasm read from beside it (emscripten's own loader
// would fetch it, which node's fetch cannot do for a file), and the library's triangle
// dump put in $TMPDIR as in a native run (emscripten's programs otherwise see an
// environment of their own).
Module["wasmBinary"] = require("fs").readFileSync(require("path").join(__dirname, "numerics_probe.wasm"));
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  if (process.env.TMPDIR) ENV["TMPDIR"] = process.env.TMPDIR;
});
