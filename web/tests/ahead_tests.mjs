// The run the page plays ahead in its idle time: a seek into time never watched
// goes on from its snapshots, and the slider's preview is the exact frame there,
// both as the native player draws them.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { check, frameAfter, openPage, repository, start, untilVirtual } from './harness.mjs';
import { readIndexedPng } from './png.mjs';

const player = process.env.DV_PLAYER || path.join(repository, 'build/default/dangavilkiai');
const run = { seed: 4, startTime: '21:00:00', keys: '12:space' };

const secondsText = (ns) => `${Math.floor(ns / 1e9)}.${String(ns % 1e9).padStart(9, '0')}`;

// The native player's frame at `timeNs` (the first at or after it).
async function nativeFrame(timeNs, folder) {
  const file = path.join(folder, `native-${timeNs}.png`);
  const stop = `${secondsText(timeNs + 1e8)}:ctrl+break`;
  await promisify(execFile)(player, ['--headless', '--quiet', '--seed', String(run.seed), '--start-time', run.startTime,
    '--keys', `${run.keys},${stop}`, '--screenshot', `${secondsText(timeNs)}:${file}`], { timeout: 120000 });
  return readIndexedPng(file);
}

// The preview of a native frame: each pixel the mean of the sixteen it stands for.
function previewOf(native) {
  const rgb = new Uint8Array(160 * 120 * 3);
  for (let y = 0; y < 120; ++y) {
    for (let x = 0; x < 160; ++x) {
      const sum = [0, 0, 0];
      for (let dy = 0; dy < 4; ++dy) {
        for (let dx = 0; dx < 4; ++dx) {
          const colour = native.palette[native.indices[(y * 4 + dy) * 640 + x * 4 + dx]];
          for (let c = 0; c < 3; ++c) sum[c] += colour[c];
        }
      }
      for (let c = 0; c < 3; ++c) rgb[(y * 160 + x) * 3 + c] = Math.floor((sum[c] + 8) / 16);
    }
  }
  return rgb;
}

// Asks the paused page for a seek and measures until the frame at the target is
// on the canvas (ms -1 when it did not come within 3 s).
async function timedSeek(page, targetNs) {
  return page.evaluate(async (target) => {
    const asked = performance.now();
    window.dvPage.seekTo(target);
    for (;;) {
      const frame = await Promise.race([window.dvPage.captureNext(), new Promise((r) => setTimeout(() => r(null), 3000))]);
      if (!frame) return { ms: -1, timeNs: window.dvPage.stats.lastTimeNs };
      if (frame.timeNs >= target && frame.timeNs - target < 2e7) {
        return { ms: frame.drawnAtMs - asked, timeNs: frame.timeNs, attributes: frame.attributes };
      }
    }
  }, targetNs);
}

// Keeps, in the page, the least time played ahead it has been told of since the
// test last set it to Infinity: once what a key drops is gone, it is played
// again, some seconds of the show in each idle period.
function recordLeastPlayedAhead() {
  window.dvLeastPlayedAheadNs = Infinity;
  const watch = () => {
    if (!window.dvPage) { setTimeout(watch, 0); return; }
    const note = window.dvPage.notePlayedAhead;
    window.dvPage.notePlayedAhead = (workMs, playedNs) => {
      window.dvLeastPlayedAheadNs = Math.min(window.dvLeastPlayedAheadNs, playedNs);
      note(workMs, playedNs);
    };
  };
  watch();
}

export const tests = [
  ['paused, the page plays ahead: seeks into time never watched are quick and exact, and the slider previews the exact frame', async (session) => {
    check(existsSync(player), `no native player at ${player} (build the default preset)`);
    const query = new URLSearchParams({ seed: String(run.seed), 'start-time': run.startTime, keys: run.keys });
    const { page, problems, close } = await openPage(session, query.toString());
    const folder = mkdtempSync(path.join(tmpdir(), 'dv-ahead-'));
    try {
      await start(page);
      await untilVirtual(page, 3);
      await page.keyboard.press('Control+F6');
      await page.waitForFunction(() => document.title.includes('[paused]'), null, { timeout: 5000 });
      const builtFrom = performance.now();
      await page.waitForFunction(() => window.dvPage.stats.playedAheadNs >= 600e9, null, { timeout: 60000, polling: 50 });
      const builtS = (performance.now() - builtFrom) / 1000;

      // Just before, at and past the snapshots' 30 s spacing, far from the frame shown.
      const seeks = [];
      for (const targetNs of [299.9e9, 420e9, 555.5e9]) seeks.push({ targetNs, ...(await timedSeek(page, targetNs)) });
      for (const seek of seeks) check(seek.ms >= 0, `the seek to ${seek.targetNs} ns ended at ${seek.timeNs} ns`);
      const natives = await Promise.all(seeks.map((seek) => nativeFrame(seek.timeNs, folder)));
      const differing = seeks.map((seek, i) => seek.attributes.filter((a, p) => a !== natives[i].indices[p]).length);

      // The slider spans the run so far (now past the last seek): the pointer
      // over its middle asks for the preview of the time there.
      const box = await page.locator('#player-seek').boundingBox();
      await page.mouse.move(box.x + box.width * 0.4, box.y + box.height / 2);
      await page.waitForFunction(() => window.dvPage.previewShown.shownAtMs > window.dvPage.previewShown.askedAtMs,
        null, { timeout: 5000, polling: 10 });
      const preview = await page.evaluate(() => {
        const canvas = document.getElementById('player-preview');
        const rgba = canvas.getContext('2d').getImageData(0, 0, 160, 120).data;
        const rgb = [];
        for (let i = 0; i < rgba.length; i += 4) rgb.push(rgba[i], rgba[i + 1], rgba[i + 2]);
        const shown = window.dvPage.previewShown;
        return { rgb, timeNs: shown.timeNs, ms: shown.shownAtMs - shown.askedAtMs, hidden: canvas.hidden,
          ariaHidden: canvas.getAttribute('aria-hidden') };
      });
      const expected = previewOf(await nativeFrame(preview.timeNs, folder));
      const previewDiffering = preview.rgb.filter((v, i) => v !== expected[i]).length;
      await page.mouse.move(10, 10);
      const hiddenAfter = await page.evaluate(() => document.getElementById('player-preview').hidden);

      console.log(`      ten minutes ahead built in ${builtS.toFixed(2)} s while paused; seeks into them: ` +
        seeks.map((s, i) => `${(s.targetNs / 1e9).toFixed(1)} s ${s.ms.toFixed(0)} ms (${differing[i]} pixels differ)`).join(', '));
      console.log(`      preview of ${(preview.timeNs / 1e9).toFixed(3)} s in ${preview.ms.toFixed(0)} ms, ${previewDiffering} channels differ`);
      for (const seek of seeks) check(seek.ms < 60, `the seek to ${seek.targetNs} ns took ${seek.ms} ms`);
      check(differing.every((n) => n === 0), `pixels differ from the native frames: ${differing.join(', ')}`);
      check(!preview.hidden && preview.ariaHidden === 'true', 'the preview is not shown, or not hidden from assistive technology');
      check(preview.timeNs > 100e9, `the preview is of ${preview.timeNs} ns`);
      check(preview.ms < 250, `the preview took ${preview.ms} ms`);
      check(previewDiffering === 0, `${previewDiffering} channels of the preview differ from the native frame's`);
      check(hiddenAfter, 'the preview stays once the pointer left the slider');
      check(problems.length === 0, `console: ${problems.join('; ')}`);
    } finally {
      await close();
      rmSync(folder, { recursive: true, force: true });
    }
  }],

  ['paused, frame steps on and back while the page plays ahead each show their frame, round after round', async (session) => {
    const { page, problems, close } = await openPage(session, 'seed=4&start-time=21:00:00', { before: recordLeastPlayedAhead });
    await start(page);
    await untilVirtual(page, 3);
    const pause = async (paused) => {
      await page.keyboard.press('Control+F6');
      await page.waitForFunction((p) => document.title.includes('[paused]') === p, paused, { timeout: 5000 });
    };
    // On, on, back, on, back, back, on, each checked against the frame before.
    const steps = [];
    const stepAround = async (round) => {
      for (const move of [1, 1, -1, 1, -1, -1, 1]) {
        const before = await page.evaluate(() => ({ index: window.dvPage.stats.lastIndex, aheadMs: window.dvPage.stats.aheadMs }));
        const chord = move > 0 ? 'Control+Shift+ArrowRight' : 'Control+Shift+ArrowLeft';
        const frame = await frameAfter(page, () => page.keyboard.press(chord));
        check(frame !== null, `round ${round}: no frame came for a step ${move > 0 ? 'on' : 'back'} from frame ${before.index}`);
        const aheadMs = await page.evaluate(() => window.dvPage.stats.aheadMs);
        steps.push({ expected: before.index + move, index: frame.index, aheadMs: aheadMs - before.aheadMs });
      }
    };
    await pause(true);
    for (let round = 1; round <= 5; ++round) {
      // A key typed changes the future: once the run has played it (a second
      // on), the run played ahead drops what it had played past it and plays it
      // again, while the steps come (playing, the browser may have no time to
      // spare for it).
      await page.waitForFunction(() => window.dvPage.stats.playedAheadNs >= 600e9, null, { timeout: 60000, polling: 50 });
      await pause(false);
      const typedNs = await page.evaluate(() => {
        window.dvLeastPlayedAheadNs = Infinity;
        return window.dvPage.stats.lastTimeNs;
      });
      await page.keyboard.press('x');
      await untilVirtual(page, typedNs / 1e9 + 1);
      await pause(true);
      await page.waitForFunction(() => window.dvLeastPlayedAheadNs < 300e9, null, { timeout: 10000, polling: 50 });
      await stepAround(round);
      // A seek back before the key drops it: the future changes again.
      const back = await frameAfter(page, () => page.evaluate(() => window.dvPage.seekTo(3e9)));
      check(back !== null, `round ${round}: no frame came for the seek back to 3 s`);
      await stepAround(round);
    }
    const title = await page.title();
    await close();
    const wrong = steps.filter((step) => step.index !== step.expected);
    const busy = steps.filter((step) => step.aheadMs >= 3).length;
    console.log(`      ${steps.length} frame steps, ${busy} of them while the page played ahead ` +
      `(${Math.max(...steps.map((step) => step.aheadMs)).toFixed(0)} ms of it at most between two)`);
    check(wrong.length === 0, `frames stepped to: ${wrong.map((step) => `${step.index} for ${step.expected}`).join(', ')}`);
    check(busy >= steps.length / 4, `only ${busy} of ${steps.length} steps came while the page played ahead`);
    check(title === 'dangavilkiai [paused]', `title: ${title}`);
    check(problems.length === 0, `console: ${problems.join('; ')}`);
  }],
];
