// Minifies emscripten's JavaScript glue in place with terser (Debian's
// node-terser, found on NODE_PATH): emcc at -Oz only strips its whitespace, and
// the names it keeps are a third of the glue. Top-level names are mangled too:
// nothing outside the file uses them (the page talks to the module only through
// the calls the module makes into window.dvPage).
//   node cmake/minify_glue.mjs FILE.js
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const { minify } = createRequire(import.meta.url)('terser');
const file = process.argv[2];
const result = await minify(readFileSync(file, 'utf8'), {
  toplevel: true,
  compress: { passes: 2 },
  mangle: { toplevel: true },
});
writeFileSync(file, result.code);
