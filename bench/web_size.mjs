// A size profile of the page's module: the bytes of each function's code (the
// module's Code section, each body named from the link's symbol map,
// build/web/dangavilkiai.symbols) gathered by what they are part of, and the
// module's other sections. Not a test: it prints what it measures.
//   cmake --build --preset web && node bench/web_size.mjs [--functions N]
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const build = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../build/web');
const bytes = readFileSync(path.join(build, 'site/dangavilkiai.wasm'));
const names = new Map(readFileSync(path.join(build, 'dangavilkiai.symbols'), 'utf8').split('\n').filter(Boolean)
  .map((line) => [Number(line.slice(0, line.indexOf(':'))),
    line.slice(line.indexOf(':') + 1).replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)))]));

let at = 8;
const leb = () => {
  let value = 0;
  for (let shift = 0; ; shift += 7) {
    const byte = bytes[at++];
    value += (byte & 0x7f) * 2 ** shift;
    if (byte < 0x80) return value;
  }
};
const skipName = () => { const length = leb(); at += length; };
const skipLimits = () => { const flags = bytes[at++]; leb(); if (flags & 1) leb(); };

const sectionNames = ['custom', 'type', 'import', 'function', 'table', 'memory', 'global', 'export', 'start', 'element',
  'code', 'data', 'data count'];
const sections = [];
const bodies = [];  // { name, size, bytes }
let importedFunctions = 0;
while (at < bytes.length) {
  const id = bytes[at++];
  const size = leb();
  const end = at + size;
  sections.push({ name: sectionNames[id], size, bytes: bytes.subarray(at, end) });
  if (id === 2) {
    for (let count = leb(); count > 0; --count) {
      skipName();
      skipName();
      const kind = bytes[at++];
      if (kind === 0) { leb(); importedFunctions += 1; } else if (kind === 1) { at += 1; skipLimits(); } else if (kind === 2) {
        skipLimits();
      } else { at += 2; }
    }
  } else if (id === 10) {
    const count = leb();
    for (let i = 0; i < count; ++i) {
      const bodySize = leb();
      bodies.push({ name: names.get(importedFunctions + i) || `#${importedFunctions + i}`, size: bodySize,
        bytes: bytes.subarray(at, at + bodySize) });
      at += bodySize;
    }
  }
  at = end;
}

// What each function is part of, by its name: the first rule that matches.
const parts = [
  ['the machine (its operations, faults, keys)', /^dv::(Machine|LoggedPort|KeyLog|Keyboard)|illegalFunctionCall|overflowFault|wholeArgument|PlatformFault/],
  ['the display (drawing, text, fills)', /^dv::(Display|\(anonymous namespace\))|^long long dv::|writeMirroredRuns|copyLongRun|circleQuadrant|PixelOffset|FillSpan/],
  ['session and key timeline: reading, writing', /parseSession|sessionText|KeyTimeline|keyName|parseKeyName|parseSecondsNs|parseNumber|keysFrom|keysBefore|firstKeyFrom|SessionError|inplace_merge|stoll|as_integer|from_chars|TimedKey/],
  ['snapshots and seeks', /Snapshot|MachineState|RunValues|RunWatch|BlockStore/],
  ['the web host, the page bridge, main', /WebHost|dv::web::|^main$|Outputs|dv_/],
  ['the show\'s scenes', /^dv::|^void dv::/],
  ['printf (the C library)', /printf|fmt_fp|pop_arg|^out$|^pad$|strtox|strto[df]|scanexp|shgetc|shlim|fflush|fwrite|__stdio|__towrite|wctomb|wcrtomb|frexp|__intscan|sn_write|^getint$/],
  ['software long double (128-bit)', /tf[23]|tfdf|tfsf|sftf|dftf|fixtf|floatsitf|floatunsitf|ti3|__(lt|ge|le|eq|ne|gt|unord)tf|fmodl|scalbnl|fabsl|__fpclassifyl/],
  ['maths (trigonometry and the like)', /__rem_pio2|__sin|__cos|^sin|^cos|atan|^fmod|^floor|^ceil|^round|^sqrt|^pow|^exp|^log|^tan|scalbn/],
  ['C++ runtime (exceptions, type info)', /__cxa|__cxxabiv1|std::terminate|exception|_error|std::logic|std::runtime|bad_|__throw|dynamic_cast|refstring|^abort/],
  ['C++ library (strings, vectors)', /std::/],
  ['allocator', /malloc|free|emmalloc|claim_more|attempt_allocate|sbrk|operator new|operator delete/],
  ['Asyncify and the glue\'s stubs', /asyncify|legal|dynCall|invoke|byn\$|setThrew|stack|emscripten|__wasm|__errno|TempRet/],
  ['the rest of the C library', /./],
];
const gz = (chunks) => gzipSync(Buffer.concat(chunks), { level: 9 }).length;
const total = bytes.length;
console.log(`dangavilkiai.wasm: ${total} bytes, ${gz([bytes])} gzipped (each part below gzipped alone, so they add up to more)`);
console.log('\nsections:');
for (const section of sections.filter((s) => s.size > 500)) {
  console.log(`  ${section.name.padEnd(10)} ${String(section.size).padStart(7)} bytes ${String(gz([section.bytes])).padStart(6)} gzipped`);
}
console.log('\ncode by part:');
const byPart = new Map(parts.map(([part]) => [part, []]));
for (const body of bodies) byPart.get(parts.find(([, rule]) => rule.test(body.name))[0]).push(body);
for (const [part, list] of [...byPart].sort((a, b) => b[1].reduce((s, f) => s + f.size, 0) - a[1].reduce((s, f) => s + f.size, 0))) {
  if (list.length === 0) continue;
  const size = list.reduce((sum, f) => sum + f.size, 0);
  console.log(`  ${String(size).padStart(7)} bytes ${String(gz(list.map((f) => f.bytes))).padStart(6)} gzipped  ` +
    `${part} (${list.length} functions)`);
}
const shown = Number(process.argv[process.argv.indexOf('--functions') + 1]) || 15;
console.log(`\nthe ${shown} largest functions:`);
for (const body of [...bodies].sort((a, b) => b.size - a.size).slice(0, shown)) {
  console.log(`  ${String(body.size).padStart(7)} bytes  ${body.name.length > 100 ? `${body.name.slice(0, 100)}...` : body.name}`);
}
