// The page's player controls: the session link plays the same frames as the
// native player given that session, and pause, frame steps and seeks act on the
// show's virtual time as in the window.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { check, frameAfter, openPage, repository, start, untilVirtual } from './harness.mjs';
import { readIndexedPng } from './png.mjs';

const player = process.env.DV_PLAYER || path.join(repository, 'build/default/dangavilkiai');

// Asks the paused page for a seek (as the seek bar does) and measures until the
// frame at the target is on the canvas (-1 when it did not come within 3 s).
async function timedSeek(page, targetNs) {
  return page.evaluate(async (target) => {
    const asked = performance.now();
    const input = document.getElementById('player-seek');
    input.value = String(Math.round(target / 1e6));
    input.dispatchEvent(new Event('input'));
    input.dispatchEvent(new Event('change'));
    for (;;) {
      const frame = await Promise.race([window.dvPage.captureNext(), new Promise((r) => setTimeout(() => r(null), 3000))]);
      if (!frame) return { ms: -1, timeNs: window.dvPage.stats.lastTimeNs };
      if (Math.abs(frame.timeNs - target) < 2e7) {
        let digest = 0;
        for (const a of frame.attributes) digest = (Math.imul(digest, 31) + a) | 0;
        return { ms: frame.drawnAtMs - asked, timeNs: frame.timeNs, digest };
      }
    }
  }, targetNs);
}

export const tests = [
  ['the session link, opened in a fresh page, plays the frames the native player plays from that session', async (session) => {
    check(existsSync(player), `no native player at ${player} (build the default preset)`);
    const first = await openPage(session, 'seed=9&start-time=22:10:00');
    await start(first.page);
    await untilVirtual(first.page, 1.5);
    await first.page.keyboard.press('?');
    await untilVirtual(first.page, 3.2);
    await first.page.keyboard.press('x');
    await untilVirtual(first.page, 4);
    await first.page.mouse.move(700, 500);
    await first.page.mouse.move(710, 520);
    await first.page.click('#player-link');
    await first.page.waitForFunction(() => location.search.startsWith('?session='), null, { timeout: 5000 });
    const address = await first.page.evaluate(() => location.search.slice(1));
    const notice = await first.page.textContent('#notice');
    await first.close();
    const text = new URLSearchParams(address).get('session');
    check(/key \d+\.\d{9} \?\n/.test(text) && /key \d+\.\d{9} x\n/.test(text), `session: ${text}`);
    check(/plays this run again/.test(notice), `notice: ${notice}`);

    const folder = mkdtempSync(path.join(tmpdir(), 'dv-link-'));
    try {
      const file = path.join(folder, 'link.session');
      writeFileSync(file, text);
      const shotSeconds = 6;
      await promisify(execFile)(player, ['--headless', '--quiet', '--session', file, '--screenshot',
        `${shotSeconds}:${path.join(folder, 'native.png')}`], { timeout: 120000 });
      const native = readIndexedPng(path.join(folder, 'native.png'));
      const second = await openPage(session, `${address}&shot=${shotSeconds}`);
      await start(second.page);
      await second.page.waitForFunction(() => window.dvPage.shot() !== null, null, { timeout: 30000, polling: 100 });
      const shot = await second.page.evaluate(() => window.dvPage.shot());
      await second.close();
      let differing = 0;
      for (let i = 0; i < native.indices.length; ++i) if (native.indices[i] !== shot.attributes[i]) ++differing;
      const drawn = native.indices.reduce((count, a) => count + (a !== 0 ? 1 : 0), 0);
      console.log(`      the frame at ${(shot.timeNs / 1e9).toFixed(3)} s (${drawn} pixels drawn): ${differing} pixels differ`);
      check(drawn > 1000 && differing === 0, `${differing} pixels differ of ${drawn} drawn`);
      check(second.problems.length === 0, `console: ${second.problems.join('; ')}`);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }],

  ['pause holds the frame and the sound, a frame on, back and on shows the same frame, a seek back replays the frame the run showed', async (session) => {
    const { page, problems, close } = await openPage(session, 'seed=4&start-time=21:00:00&keys=12:space,40:space,50:space&shot=1');
    await start(page);
    await untilVirtual(page, 3);
    await page.keyboard.press('Control+F6');
    await page.waitForFunction(() => document.title.includes('[paused]'), null, { timeout: 5000 });
    const held = await page.evaluate(() => ({ timeNs: window.dvPage.stats.lastTimeNs, index: window.dvPage.stats.lastIndex, tones: window.dvPage.stats.tonesGiven.length }));
    await page.waitForTimeout(500);
    const stillHeld = await page.evaluate(() => ({ timeNs: window.dvPage.stats.lastTimeNs, tones: window.dvPage.stats.tonesGiven.length }));
    check(stillHeld.timeNs === held.timeNs, 'virtual time ran on while paused');
    check(stillHeld.tones === held.tones, 'tones were given while paused');

    const steps = [];
    for (const chord of ['Control+Shift+ArrowRight', 'Control+Shift+ArrowLeft', 'Control+Shift+ArrowRight']) {
      steps.push(await frameAfter(page, () => page.keyboard.press(chord)));
    }
    check(!steps.includes(null), `a frame step showed no frame: ${steps.map((f) => f && f.index).join()}`);
    check(steps.map((f) => f.index).join() === [held.index + 1, held.index, held.index + 1].join(),
      `frames stepped to: ${steps.map((f) => f.index).join()} from ${held.index}`);
    check(steps[2].digest === steps[0].digest, 'a frame back and on shows another picture');

    const seekBack = await timedSeek(page, 1e9);
    const replayed = await page.evaluate(() => {
      const shot = window.dvPage.shot();
      let digest = 0;
      for (const a of shot.attributes) digest = (Math.imul(digest, 31) + a) | 0;
      return { digest, timeNs: shot.timeNs };
    });
    const atSeek = await frameAfter(page, () => page.keyboard.press('Control+Shift+ArrowLeft'));
    check(atSeek !== null, 'a frame back from 1 s showed no frame');
    await page.keyboard.press('Control+F6');
    await untilVirtual(page, 14);
    await page.keyboard.press('Control+F6');
    await page.waitForFunction(() => document.title.includes('[paused]'), null, { timeout: 5000 });
    const seekEnd = await timedSeek(page, 13.5e9);
    const seekStart = await timedSeek(page, 0.5e9);
    await close();
    console.log(`      seek back to 1 s: ${seekBack.ms.toFixed(0)} ms; to 13.5 s: ${seekEnd.ms.toFixed(0)} ms; to 0.5 s: ${seekStart.ms.toFixed(0)} ms`);
    for (const seek of [seekBack, seekEnd, seekStart]) check(seek.ms >= 0, `a seek ended at ${seek.timeNs} ns`);
    check(seekBack.digest === replayed.digest && seekBack.timeNs === replayed.timeNs,
      `the frame at 1 s after the seek differs from the one the run showed (${seekBack.timeNs} / ${replayed.timeNs} ns)`);
    check(atSeek.timeNs < 1e9, `a frame back from 1 s is at ${atSeek.timeNs} ns`);
    check(problems.length === 0, `console: ${problems.join('; ')}`);
  }],

  ['an hour never played (start-at=3600) keeps the page answering: animation frames within 100 ms, "seeking" said, the hour shown', async (session) => {
    const watchGaps = () => {
      window.dvGaps = { largestMs: 0, lastMs: null, titles: new Set(), overlay: new Set() };
      // From the first slice of the seek on: the page's loading before it is not the seek's.
      const tick = (stamp) => {
        const gaps = window.dvGaps;
        const seeking = document.title.includes('[seeking]');
        if (gaps.lastMs !== null && seeking) gaps.largestMs = Math.max(gaps.largestMs, stamp - gaps.lastMs);
        gaps.lastMs = seeking ? stamp : null;
        gaps.titles.add(document.title);
        const overlayText = document.getElementById('overlay-text');
        if (overlayText) gaps.overlay.add(overlayText.textContent);
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    };
    const opened = performance.now();
    const { page, problems, close } = await openPage(session, 'seed=4&keys=12:space&start-at=3600', { before: watchGaps });
    await page.waitForFunction(() => window.dvPage && window.dvPage.stats.lastTimeNs >= 3600e9, null, { timeout: 30000, polling: 20 });
    const seekMs = performance.now() - opened;
    await start(page);
    const seen = await page.evaluate(() => ({
      largestMs: window.dvGaps.largestMs, titles: [...window.dvGaps.titles], overlay: [...window.dvGaps.overlay],
    }));
    await close();
    console.log(`      the hour in ${(seekMs / 1000).toFixed(2)} s (${(3600e3 / seekMs).toFixed(0)} x real time), ` +
      `largest gap between animation frames ${seen.largestMs.toFixed(0)} ms`);
    check(seen.largestMs < 100, `an animation frame came ${seen.largestMs.toFixed(0)} ms after the one before`);
    check(seen.titles.includes('dangavilkiai [seeking]'), `titles: ${seen.titles.join(' | ')}`);
    check(seen.overlay.some((text) => text.startsWith('Seeking 60:00.0')), `overlay: ${seen.overlay.join(' | ')}`);
    check(problems.length === 0, `console: ${problems.join('; ')}`);
  }],

  ['a rate change goes on from the frame shown: twice the page clock at 2x, and back at 1x no stall', async (session) => {
    const { page, problems, close } = await openPage(session, 'seed=4&keys=12:space');
    await start(page);
    await untilVirtual(page, 2);
    const setRate = (rate) => page.evaluate((value) => {
      const select = document.getElementById('player-rate');
      select.value = String(value);
      select.dispatchEvent(new Event('change'));
    }, rate);
    const sample = () => page.evaluate(() => ({ ns: window.dvPage.stats.lastTimeNs, ms: performance.now() }));
    await setRate(2);
    await page.waitForFunction(() => document.title.includes('[2x]'), null, { timeout: 5000 });
    const fast = await sample();
    await page.waitForTimeout(1000);
    const fastEnd = await sample();
    await setRate(1);
    await page.waitForFunction(() => !document.title.includes('x]'), null, { timeout: 5000 });
    const normal = await sample();
    await page.waitForTimeout(500);
    const normalEnd = await sample();
    await close();
    const pace = (a, b) => (b.ns - a.ns) / 1e6 / (b.ms - a.ms);
    console.log(`      virtual time at ${pace(fast, fastEnd).toFixed(2)} x the page's clock at 2x, ` +
      `${pace(normal, normalEnd).toFixed(2)} x back at 1x`);
    check(Math.abs(pace(fast, fastEnd) - 2) < 0.3, `at 2x virtual time ran at ${pace(fast, fastEnd).toFixed(2)} x`);
    check(Math.abs(pace(normal, normalEnd) - 1) < 0.2, `back at 1x virtual time ran at ${pace(normal, normalEnd).toFixed(2)} x`);
    check(problems.length === 0, `console: ${problems.join('; ')}`);
  }],

  ['frame steps pressed in a burst while paused are each a frame', async (session) => {
    const { page, problems, close } = await openPage(session, 'seed=4&keys=12:space');
    await start(page);
    await untilVirtual(page, 2);
    await page.keyboard.press('Control+F6');
    await page.waitForFunction(() => document.title.includes('[paused]'), null, { timeout: 5000 });
    const held = await page.evaluate(() => window.dvPage.stats.lastIndex);
    for (let i = 0; i < 24; ++i) await page.keyboard.press('Control+Shift+ArrowRight');
    for (let i = 0; i < 12; ++i) await page.keyboard.press('Control+Shift+ArrowLeft');
    await page.waitForFunction((index) => window.dvPage.stats.lastIndex === index, held + 12, { timeout: 5000 })
      .catch(() => {});
    await page.waitForTimeout(300);
    const shown = await page.evaluate(() => ({ index: window.dvPage.stats.lastIndex, time: document.getElementById('player-time').textContent, barHidden: document.getElementById('player-bar').hidden }));
    await close();
    check(shown.index === held + 12, `24 frames on and 12 back from frame ${held} showed frame ${shown.index}`);
    check(/^\d+:\d\d\.\d\d \//.test(shown.time), `the time while paused reads ${shown.time}`);
    check(!shown.barHidden, 'the bar hid while paused');
    check(problems.length === 0, `console: ${problems.join('; ')}`);
  }],

  ['paused frame steps one at a time each show their frame while other script takes 12 ms of every animation frame', async (session) => {
    // As on a busy machine: Chromium then handles a key before a script sent
    // ahead of it at times, which frameAfter() allows for.
    const { page, problems, close } = await openPage(session, 'seed=4&keys=12:space', { before: () => {
      const spin = () => {
        for (const start = performance.now(); performance.now() - start < 12;);
        requestAnimationFrame(spin);
      };
      requestAnimationFrame(spin);
    } });
    await start(page);
    await untilVirtual(page, 2);
    await page.keyboard.press('Control+F6');
    await page.waitForFunction(() => document.title.includes('[paused]'), null, { timeout: 5000 });
    const wrong = [];
    let index = await page.evaluate(() => window.dvPage.stats.lastIndex);
    for (const move of [1, 1, -1, 1, -1, -1, 1, 1, 1, -1, 1, -1, -1, -1, 1, 1]) {
      const frame = await frameAfter(page, () => page.keyboard.press(move > 0 ? 'Control+Shift+ArrowRight' : 'Control+Shift+ArrowLeft'));
      check(frame !== null, `no frame came for a step ${move > 0 ? 'on' : 'back'} from frame ${index}`);
      if (frame.index !== index + move) wrong.push(`${frame.index} for ${index + move}`);
      index = frame.index;
    }
    await close();
    check(wrong.length === 0, `frames stepped to: ${wrong.join(', ')}`);
    check(problems.length === 0, `console: ${problems.join('; ')}`);
  }],
];
