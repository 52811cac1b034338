// The numerics probe under node: the library's triangle dump goes to $TMPDIR as in a
// native run (emscripten's programs otherwise see an environment of their own).
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  if (process.env.TMPDIR) ENV["TMPDIR"] = process.env.TMPDIR;
});
