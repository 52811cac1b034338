// Builds the studio page into build/web beside the module (which the wasm preset puts
// there): the page's script and its worker bundled by esbuild (three.js included; the
// module stays a file of its own, loaded by the worker), index.html and style.css.
// Nothing is loaded from another site; every path is relative.
import { build } from "esbuild";
import { copyFileSync, existsSync, mkdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const out = process.env.ORVENNA_WEB_DIR || path.resolve(here, "../build/web");
mkdirSync(out, { recursive: true });
if (!existsSync(path.join(out, "orvenna.mjs"))) {
  console.error(`${out}/orvenna.mjs is missing: build the wasm preset first`);
  process.exit(1);
}
const common = { bundle: true, format: "esm", target: "es2022", minify: true, sourcemap: true, logLevel: "warning" };
await build({ ...common, entryPoints: [path.join(here, "page/main.js")], outfile: path.join(out, "app.js") });
await build({ ...common, entryPoints: [path.join(here, "page/worker.js")], outfile: path.join(out, "worker.js"),
  external: ["./orvenna.mjs"] });
for (const file of ["index.html", "style.css"]) copyFileSync(path.join(here, "page", file), path.join(out, file));
console.log(`built the page into ${out}`);
