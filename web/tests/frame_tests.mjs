// The page's frames against the native player's: the same seed, start time, key
// timeline and virtual time give the same picture.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { check, openPage, repository, start } from './harness.mjs';
import { readIndexedPng } from './png.mjs';

const player = process.env.DV_PLAYER || path.join(repository, 'build/default/dangavilkiai');

// [what the frame shows, seed, start time, key timeline, virtual seconds]
const frames = [
  ['the night scene being drawn', 1, '21:00:00', '', 0.5],
  ['the credit over the night scene', 2, '23:59:58', '3:?', 3.6],
  ['the saucer scene', 3, '08:15:30.250', '2:space', 7],
  ['the line rain after the departure and the light burst', 4, '12:00:00', '1:space,5:space', 9],
];

// The native run is stopped by a Ctrl+Break just after the frame: a later key
// changes nothing before it.
async function nativeFrame(seed, startTime, keys, seconds, folder) {
  const file = path.join(folder, `native-${seed}.png`);
  const stop = `${seconds + 0.1}:ctrl+break`;
  const args = ['--headless', '--quiet', '--seed', String(seed), '--start-time', startTime,
    '--keys', keys ? `${keys},${stop}` : stop, '--screenshot', `${seconds}:${file}`];
  await promisify(execFile)(player, args, { timeout: 120000 });
  return readIndexedPng(file);
}

async function pageFrame(session, seed, startTime, keys, seconds) {
  const query = new URLSearchParams({ seed: String(seed), 'start-time': startTime, keys, shot: String(seconds) });
  const { page, problems, close } = await openPage(session, query.toString());
  await start(page);
  await page.waitForFunction(() => window.dvPage.shot() !== null, null, { timeout: (seconds + 20) * 1000, polling: 100 });
  const shot = await page.evaluate(() => window.dvPage.shot());
  await close();
  return { shot, problems };
}

export const tests = [
  ['frames of the page match the native player\'s frames at the same virtual time', async (session) => {
    check(existsSync(player), `no native player at ${player} (build the default preset)`);
    const folder = mkdtempSync(path.join(tmpdir(), 'dv-frames-'));
    try {
      const results = await Promise.all(frames.map(async ([name, seed, startTime, keys, seconds]) => {
        const [native, { shot, problems }] = await Promise.all([
          nativeFrame(seed, startTime, keys, seconds, folder), pageFrame(session, seed, startTime, keys, seconds)]);
        const drawn = native.indices.reduce((count, a) => count + (a !== 0 ? 1 : 0), 0);
        let differing = 0;
        for (let i = 0; i < native.indices.length; ++i) if (native.indices[i] !== shot.attributes[i]) ++differing;
        // The PNG holds 8-bit channels widened from the VGA's 6 bits.
        const paletteMatches = shot.palette.every((vga, i) => {
          const [r, g, b] = native.palette[i];
          const narrow = (v) => Math.round((v * 63) / 255);
          return narrow(r) === (vga & 63) && narrow(g) === ((vga >> 8) & 63) && narrow(b) === ((vga >> 16) & 63);
        });
        return { name, seconds, frameTime: shot.timeNs / 1e9, drawn, differing, paletteMatches, problems };
      }));
      for (const r of results) {
        console.log(`      ${r.name} (frame at ${r.frameTime.toFixed(3)} s, ${r.drawn} pixels drawn): ${r.differing} pixels differ`);
      }
      // A frame with next to nothing drawn would match too easily.
      const wrong = results.filter((r) => r.drawn < 1000 || r.differing > 0 || !r.paletteMatches || r.problems.length > 0)
        .map((r) => `${r.name}: ${r.drawn} drawn, ${r.differing} differ, palette ${r.paletteMatches ? 'same' : 'differs'} ${r.problems.join('; ')}`);
      check(wrong.length === 0, wrong.join('; '));
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }],
];
