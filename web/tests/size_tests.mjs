// What the page downloads: the module and its glue stay within their bound, and
// Asyncify instruments exactly the functions that can be on the stack when the
// show yields to the browser.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { check, repository, site } from './harness.mjs';
import { callGraph, unwinding, unwindingList } from './unwinding.mjs';

const boundBytes = 80_000;
const build = path.dirname(site);

export const tests = [
  ['dangavilkiai.wasm and dangavilkiai.js are at most 80 KB gzipped', async () => {
    const sizes = ['dangavilkiai.wasm', 'dangavilkiai.js'].map((name) => {
      const bytes = readFileSync(path.join(site, name));
      return { name, raw: bytes.length, gzipped: gzipSync(bytes, { level: 9 }).length };
    });
    const total = sizes.reduce((sum, { gzipped }) => sum + gzipped, 0);
    console.log(`      ${sizes.map((s) => `${s.name} ${s.raw} B, ${s.gzipped} B gzipped`).join('; ')}; ${total} B in all`);
    check(total <= boundBytes, `${total} bytes gzipped, over the bound of ${boundBytes}`);
  }],

  ['Asyncify instruments exactly the functions that can be on the stack when the show yields', async () => {
    const listFile = path.join(repository, 'src/hosts/web/asyncify_only.txt');
    const listed = readFileSync(listFile, 'utf8').split('\n').filter(Boolean);
    // The analysed module is the page's own, uninstrumented: the same functions.
    const names = (file) => readFileSync(file, 'utf8').split('\n').map((line) => line.slice(line.indexOf(':') + 1)).sort();
    check(names(path.join(build, 'plain/dangavilkiai.js.symbols')).join('\n') ===
      names(path.join(build, 'dangavilkiai.symbols')).join('\n'),
    'the uninstrumented module has other functions than the page\'s');
    const needed = unwindingList(build, repository);
    const missing = needed.filter((name) => !listed.includes(name));
    const extra = listed.filter((name) => !needed.includes(name));
    check(missing.length === 0 && extra.length === 0,
      `${path.relative(repository, listFile)} is out of date ` +
      `(node web/tests/unwinding.mjs > ${path.relative(repository, listFile)}):\n` +
      missing.map((name) => `  missing (may yield, not instrumented): ${name}`).concat(
        extra.map((name) => `  listed but cannot yield: ${name}`)).join('\n'));
  }],

  ['the analysis follows each way a call reaches a yield, and no other (a small module)', async () => {
    const folder = mkdtempSync(path.join(tmpdir(), 'dv-unwinding-'));
    try {
      const wasm = path.join(folder, 'fixture.wasm');
      execFileSync('wasm-as', [path.join(repository, 'web/tests/fixtures/unwinding.wat'), '-o', wasm]);
      // Imports first, then the functions in the order the module defines them.
      const order = ['yield_now', 'invoke_vi', 'present', 'other_slot', 'op', 'op_other', 'scene', 'scene_quiet',
        'merged', 'uses_merged', 'target', 'quiet'];
      writeFileSync(path.join(folder, 'fixture.symbols'), order.map((name, i) => `${i}:${name}`).join('\n'));
      const found = [...unwinding(callGraph(wasm, path.join(folder, 'fixture.symbols')), ['yield_now'])].sort();
      const expected = ['merged', 'op', 'present', 'scene', 'target', 'uses_merged'];
      check(found.join(' ') === expected.join(' '), `found ${found.join(' ')}, not ${expected.join(' ')}`);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }],
];
