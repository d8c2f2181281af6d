// The page as a viewer meets it: loading, the start gesture, pacing, keys, the
// credit, the stop screen and playing again.
import { check, firstFrame, openPage, start, untilVirtual } from './harness.mjs';

// Attribute 15 tells the scenes apart: light blue in the night palette, white
// in the default palette that the saucer scene starts with.
const nightWhite = 65536 * 63 + 256 * 50 + 40;
const defaultWhite = 65536 * 63 + 256 * 63 + 63;

async function untilPalette15(page, value, timeout = 20000) {
  await page.waitForFunction((v) => window.dvPage.stats.palette[15] === v, value, { timeout, polling: 20 });
}

// The attributes in the cells of the credit (34 cells of text row 1: 272 x 16
// pixels) in the next presented frame, counted in the page.
function nextCreditStrip(page) {
  return page.evaluate(async () => {
    const frame = await window.dvPage.captureNext();
    const counts = {};
    for (let y = 0; y < 16; ++y) {
      for (let x = 0; x < 272; ++x) {
        const a = frame.attributes[y * 640 + x];
        counts[a] = (counts[a] || 0) + 1;
      }
    }
    return { counts, palette15: frame.palette[15] };
  });
}

// A digest of the next presented frame's attributes, computed in the page.
function nextFrameDigest(page) {
  return page.evaluate(async () => {
    const frame = await window.dvPage.captureNext();
    let digest = 0;
    for (const a of frame.attributes) digest = (Math.imul(digest, 31) + a) | 0;
    return digest;
  });
}

export const tests = [
  ['the page loads from a deep folder without errors or outside requests, first frame under its overlay, fetched once the overlay is painted', async (session) => {
    const { page, problems, foreign, close } = await openPage(session);
    await firstFrame(page);
    const state = await page.evaluate(async () => ({
      stats: window.dvPage.stats,
      overlay: !document.getElementById('overlay').hidden,
      text: document.getElementById('overlay-text').textContent,
      overlayPaintedMs: await new Promise((resolve) => new PerformanceObserver((list) => resolve(list.getEntries()[0].renderTime))
        .observe({ type: 'element', buffered: true })),
      moduleAskedMs: performance.getEntriesByType('resource').find((entry) => entry.name.endsWith('/dangavilkiai.js')).startTime,
    }));
    // Before the gesture virtual time stands still on the first frame.
    await page.waitForTimeout(300);
    const later = await page.evaluate(() => window.dvPage.stats.framesPresented);
    await close();
    check(problems.length === 0, `console: ${problems.join('; ')}`);
    check(foreign.length === 0, `requests outside the page's server: ${foreign.join(', ')}`);
    check(state.overlay && /press a key or click to start/i.test(state.text), `overlay: ${state.text}`);
    check(state.stats.framesPresented === 1 && later === 1, `frames before the gesture: ${later}`);
    check(state.stats.firstFrameMs < 1000, `first frame after ${state.stats.firstFrameMs} ms`);
    // The overlay is the largest paint: a module fetched before it would hold it back.
    check(state.overlayPaintedMs < state.moduleAskedMs,
      `the module asked for at ${state.moduleAskedMs} ms, the overlay painted at ${state.overlayPaintedMs} ms`);
    console.log(`      first frame ${state.stats.firstFrameMs.toFixed(0)} ms after navigation`);
  }],

  ['after the gesture frames advance at 60 per second with virtual time at the page clock\'s pace', async (session) => {
    // [display, frames per second expected, script run before the page's own]
    const displays = [
      ['60 Hz', 60, null],
      // Every other animation frame, as a 30 Hz display or a throttled page has them:
      // two frames per animation frame keep the show at true speed.
      ['30 Hz', 60, () => {
        const next = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => next(() => next(callback));
      }],
    ];
    for (const [display, expectedFps, before] of displays) {
      const { page, problems, close } = await openPage(session, '', { before });
      await start(page);
      await page.waitForTimeout(500);
      const sample = () => page.evaluate(() => ({ frames: window.dvPage.stats.framesPresented,
        virtualNs: window.dvPage.stats.lastTimeNs, busyMs: window.dvPage.stats.busyMs, wallMs: performance.now() }));
      const first = await sample();
      await page.waitForTimeout(3000);
      const after = await sample();
      const overlayHidden = await page.evaluate(() => document.getElementById('overlay').hidden);
      await close();
      const wallS = (after.wallMs - first.wallMs) / 1000;
      const fps = (after.frames - first.frames) / wallS;
      const pace = (after.virtualNs - first.virtualNs) / 1e9 / wallS;
      const busy = (after.busyMs - first.busyMs) / (after.wallMs - first.wallMs);
      console.log(`      ${display}: ${fps.toFixed(1)} frames/s, virtual time at ${pace.toFixed(3)} x the page's clock, `
        + `the show busy ${(100 * busy).toFixed(1)} % of the time`);
      check(overlayHidden, 'the overlay stays after the gesture');
      check(Math.abs(fps - expectedFps) < 3, `${display}: ${fps} frames per second`);
      check(Math.abs(pace - 1) < 0.03, `${display}: virtual time runs at ${pace} x`);
      check(problems.length === 0, `console: ${problems.join('; ')}`);
    }
  }],

  ['a key ends the night scene and the starting gesture does not', async (session) => {
    const { page, problems, close } = await openPage(session);
    await firstFrame(page);
    await page.keyboard.press('x');    // the start gesture, not the show's key
    await untilVirtual(page, 4);
    const stillNight = await page.evaluate(() => window.dvPage.stats.palette[15]);
    await page.keyboard.press('x');
    await untilPalette15(page, defaultWhite);
    await close();
    check(stillNight === nightWhite, `the night scene ended on the starting key (${stillNight})`);
    check(problems.length === 0, `console: ${problems.join('; ')}`);
  }],

  ['"?" shows the credit in row 1 over the night scene, then the saucer scene follows', async (session) => {
    const { page, close } = await openPage(session);
    await start(page);
    await untilVirtual(page, 3.5);
    await page.keyboard.press('Shift+Slash');
    // The credit fills the strip with hundreds of pixels of attribute 4; a face of
    // the night scene that reaches into the strip brings a few of its own, which
    // must not pass for it.
    let strip = null;
    for (let tries = 0; tries < 120; ++tries) {
      strip = await nextCreditStrip(page);
      if (strip.counts[4] > 300) break;
    }
    await untilPalette15(page, defaultWhite, 10000);
    await close();
    const attributes = Object.keys(strip.counts).map(Number);
    check(strip.palette15 === nightWhite, 'the credit came after the night scene');
    check(attributes.every((a) => a === 0 || a === 4), `strip attributes ${attributes}`);
    check(strip.counts[4] > 300, `only ${strip.counts[4]} credit pixels`);
  }],

  ['Ctrl+Break stops the show, which the page says; after its key the page offers to play again, and a click does', async (session) => {
    const { page, problems, close } = await openPage(session);
    await start(page);
    await untilVirtual(page, 1);
    await page.keyboard.press('Control+Pause');
    await page.waitForFunction(() => document.title === 'dangavilkiai [stopped: press a key]', null, { timeout: 5000 });
    const stoppedNote = await page.evaluate(() => document.getElementById('stopped').hidden);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.getElementById('overlay').hidden, null, { timeout: 5000 });
    const text = await page.locator('#overlay-text').textContent();
    const stoppedAtEnd = await page.evaluate(() => ({ title: document.title, hidden: document.getElementById('stopped').hidden }));
    const framesAtEnd = await page.evaluate(() => window.dvPage.stats.lastIndex);
    await page.mouse.click(700, 400);
    await page.waitForFunction((n) => window.dvPage.stats.lastIndex < n && window.dvPage.stats.lastIndex > 5,
      framesAtEnd, { timeout: 5000 });
    await close();
    check(/ended/.test(text), `overlay: ${text}`);
    check(!stoppedNote, 'no note says the stop screen waits');
    check(stoppedAtEnd.hidden && stoppedAtEnd.title === 'dangavilkiai', `once ended: ${JSON.stringify(stoppedAtEnd)}`);
    check(problems.length === 0, `console: ${problems.join('; ')}`);
  }],

  ['Pause holds the show until the next key, which goes on with the same scene', async (session) => {
    const { page, problems, close } = await openPage(session);
    await start(page);
    await untilVirtual(page, 4);   // the night scene's animation changes the picture all the time
    await page.keyboard.press('Pause');
    await page.waitForTimeout(200);
    const held = await nextFrameDigest(page);
    await page.waitForTimeout(700);
    const stillHeld = await nextFrameDigest(page);
    const titleHeld = await page.title();
    await page.keyboard.press('x');
    await page.waitForTimeout(500);
    const goingOn = await nextFrameDigest(page);
    const titleAfter = await page.title();
    const palette15 = await page.evaluate(() => window.dvPage.stats.palette[15]);
    await close();
    check(held === stillHeld, 'the picture changed during the halt');
    check(titleHeld === 'dangavilkiai [halted]' && titleAfter === 'dangavilkiai', `titles ${titleHeld}, ${titleAfter}`);
    check(goingOn !== stillHeld, 'the picture stood still after the key');
    check(palette15 === nightWhite, 'the key that ended the halt also ended the night scene');
    check(problems.length === 0, `console: ${problems.join('; ')}`);
  }],

  ['with fit=integer the canvas is scaled by whole numbers of device pixels at 4:3, and the button toggles full screen', async (session) => {
    // [device pixels per CSS pixel, the canvas's CSS size in a 1400 x 1100 view]
    const screens = [[1, ['1280px', '960px']], [1.25, ['1024px', '768px']], [2, ['1280px', '960px']]];
    for (const [pixelRatio, expected] of screens) {
      const { page, close } = await openPage(session, 'fit=integer', { pixelRatio });
      await firstFrame(page);
      const size = await page.evaluate(() => [canvas.style.width, canvas.style.height]);
      await close();
      check(size[0] === expected[0] && size[1] === expected[1], `canvas ${size} at ${pixelRatio} device pixels per pixel`);
    }
    const { page, close } = await openPage(session);
    await firstFrame(page);
    await page.click('#fullscreen');
    const entered = await page.waitForFunction(() => document.fullscreenElement !== null
      && /leave/i.test(document.getElementById('fullscreen').textContent), null, { timeout: 3000 }).then(() => true, () => false);
    await close();
    check(entered, 'the button did not enter full screen');
  }],

  ['a malformed address names what is wrong and does not start', async (session) => {
    const cases = [['keys=3:nokey', /keys: .*'nokey' is not a key/], ['keys=3space', /keys: .*is not SECONDS:KEY/],
      ['seed=-4', /seed: '-4'/], ['start-time=25:00:00', /start-time: '25:00:00'/], ['shot=soon', /shot: 'soon'/],
      ['speaker=loud', /speaker: 'loud' is not raw or cone/], ['volume=101', /volume: '101' is not a whole number/],
      // A misspelt setting would otherwise be ignored: it is named, with the ones the page knows.
      ['strat-at=60', /'strat-at': no such setting \(the page knows .*start-at/],
      ['seed=5&Seed=6&x=1', /'Seed', 'x': no such setting/]];
    for (const [query, expected] of cases) {
      const { page, close } = await openPage(session, query);
      await page.waitForFunction(() => window.dvPage && /cannot do/.test(document.getElementById('overlay-text').textContent),
        null, { timeout: 5000 });
      await page.mouse.click(700, 400);
      await page.waitForTimeout(200);
      const text = await page.locator('#overlay-text').textContent();
      const frames = await page.evaluate(() => window.dvPage.stats.framesPresented);
      await close();
      check(expected.test(text), `${query}: overlay says ${text}`);
      check(frames <= 1, `${query}: ${frames} frames presented`);
    }
  }],

  ['a start-at past the end of the run says so, and the gesture plays the run from the start', async (session) => {
    // The whole show ends at about 17 s with these keys.
    const { page, problems, close } = await openPage(session, 'seed=5&keys=1:space,8:space,12:space&start-at=600');
    await page.waitForFunction(() => window.dvPage && /ends before start-at=600/.test(
      document.getElementById('overlay-text').textContent), null, { timeout: 10000 });
    await page.mouse.click(700, 400);
    await untilVirtual(page, 0.5);
    const overlayHidden = await page.evaluate(() => document.getElementById('overlay').hidden);
    await close();
    check(overlayHidden, 'the overlay stays after the gesture');
    check(problems.length === 0, `console: ${problems.join('; ')}`);
  }],
];
