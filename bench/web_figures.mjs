// The web page's figures (docs/web.md): size, first frame, frames, pace and busy
// share over a whole run of the show, the show's work per animation frame (and
// the picture's drawing in it, plain and with the monitor look) and the main
// thread's time per second while it plays, what a seek costs, and the run
// played ahead (its pace, the frames meanwhile, its memory, seeks and previews
// into it), in headless Chromium. Not a test: it prints what it measures. Needs
// the built page and web/node_modules:
//   cmake --preset web && cmake --build --preset web && node bench/web_figures.mjs
//   node bench/web_figures.mjs --brief   the work per frame and per second only
//                                        (tools/web_test.sh runs this)
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { firstFrame, openPage, site, start, startBrowser, startServer } from '../web/tests/harness.mjs';

const gzipped = (name) => gzipSync(readFileSync(path.join(site, name)), { level: 9 }).length;
const kilobytes = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;
const wasm = gzipped('dangavilkiai.wasm');
const glue = gzipped('dangavilkiai.js');
console.log(`gzipped: .wasm ${kilobytes(wasm)} + .js ${kilobytes(glue)} = ${kilobytes(wasm + glue)}`);

// Records, in the page, how long the show works after each animation frame: from
// coming back from one to asking for the next (what follows an idle period is
// the run played ahead's); and how long of that the picture takes to draw each
// frame (picture.js).
function recordShowWork() {
  window.dvShowWork = [];
  window.dvPictureWork = [];
  let picture;
  Object.defineProperty(window, 'dvPicture', {
    configurable: true,
    get: () => picture,
    set: (value) => {
      const { create } = value;
      value.create = (canvas) => {
        const made = create(canvas);
        const { draw } = made;
        made.draw = (rgba) => {
          const began = performance.now();
          draw(rgba);
          window.dvPictureWork.push(performance.now() - began);
        };
        return made;
      };
      picture = value;
    },
  });
  const watch = () => {
    if (!window.dvPage) { setTimeout(watch, 0); return; }
    const next = window.dvPage.awaitAnimationFrame;
    let resumed = null;
    window.dvPage.awaitAnimationFrame = (idleToo) => {
      if (resumed !== null) window.dvShowWork.push(performance.now() - resumed);
      resumed = null;
      return next(idleToo).then((idleMs) => {
        if (idleMs === 0) resumed = performance.now();
        return idleMs;
      });
    };
  };
  watch();
}

const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(q * values.length))];

// The show's work per animation frame, the picture's part of it, and the main
// thread's busy time per second (every task the browser ran on it: the show,
// style, layout, paint, garbage collection), while the whole show plays for
// `seconds`, with the picture the address's `extra` asks for.
async function frameCost(session, seconds, extra = '') {
  const { page, problems, close } = await openPage(session, `seed=5&keys=1:space,8:space,12:space${extra}`, { before: recordShowWork });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics
    .find((metric) => metric.name === 'TaskDuration').value;
  await start(page);
  await page.waitForTimeout(500);
  await page.evaluate(() => { window.dvShowWork.length = 0; window.dvPictureWork.length = 0; });
  const perSecond = [];
  const framesBefore = await page.evaluate(() => window.dvPage.stats.framesPresented);
  for (let second = 0; second < seconds; ++second) {
    const [task, wall] = [await taskSeconds(), await page.evaluate(() => performance.now())];
    await page.waitForTimeout(1000);
    const [taskAfter, wallAfter] = [await taskSeconds(), await page.evaluate(() => performance.now())];
    perSecond.push((1000 * (taskAfter - task)) / ((wallAfter - wall) / 1000));
  }
  const { work, drawing, frames } = await page.evaluate(() => ({
    work: window.dvShowWork, drawing: window.dvPictureWork, frames: window.dvPage.stats.framesPresented }));
  await close();
  const spread = (values) => `mean ${(values.reduce((sum, ms) => sum + ms, 0) / values.length).toFixed(2)} ms, `
    + `median ${quantile(values, 0.5).toFixed(2)} ms, 95th percentile ${quantile(values, 0.95).toFixed(2)} ms, `
    + `max ${Math.max(...values).toFixed(2)} ms`;
  console.log(`${extra ? `${extra.slice(1)}: ` : ''}show work per animation frame over ${work.length} `
    + `(${((frames - framesBefore) / work.length).toFixed(2)} frames presented each): ${spread(work)}`);
  console.log(`  of it the picture's drawing, per frame over ${drawing.length}: ${spread(drawing)}`);
  console.log(`main thread busy per second: ${perSecond.map((ms) => ms.toFixed(0)).join(', ')} ms `
    + `(median ${quantile(perSecond, 0.5).toFixed(0)} ms)`);
  if (problems.length > 0) console.log(`console: ${problems.join('; ')}`);
}

// Records, in the page, the gaps between animation frames and the size of the
// module's memory.
function recordFramesAndMemory() {
  window.dvGapsMs = [];
  let last = null;
  const tick = (stamp) => {
    if (last !== null) window.dvGapsMs.push(stamp - last);
    last = stamp;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const watch = () => {
    if (!window.dvPage) { setTimeout(watch, 0); return; }
    const draw = window.dvPage.drawFrame;
    window.dvPage.drawFrame = (heap, ...rest) => {
      window.dvMemoryBytes = heap.buffer.byteLength;
      return draw(heap, ...rest);
    };
  };
  watch();
}

// The run played ahead in the page's idle time: ten minutes past the run so far
// while it plays and then paused, the animation frames meanwhile, the memory it
// takes, and then seeks into that time never watched and previews of it.
async function playedAhead(session) {
  const { page, problems, close } = await openPage(session, 'seed=4&start-time=21:00:00&keys=12:space',
    { before: recordFramesAndMemory });
  const read = () => page.evaluate(() => ({ playedNs: window.dvPage.stats.playedAheadNs, aheadMs: window.dvPage.stats.aheadMs,
    memoryBytes: window.dvMemoryBytes, wallMs: performance.now() }));
  await start(page);
  await page.evaluate(() => { window.dvGapsMs.length = 0; });
  const from = await read();
  await page.waitForTimeout(3000);
  const playing = await read();
  const gaps = await page.evaluate(() => window.dvGapsMs);
  console.log(`played ahead while playing: ${((playing.playedNs - from.playedNs) / 1e9).toFixed(0)} s of the show in 3 s, ` +
    `${(playing.aheadMs - from.aheadMs).toFixed(0)} ms of work; animation frames ${gaps.length}, ` +
    `${gaps.filter((ms) => ms > 20).length} of them more than 20 ms after the one before (at most ${Math.max(...gaps).toFixed(0)} ms)`);
  await page.keyboard.press('Control+F6');
  await page.waitForFunction(() => document.title.includes('[paused]'), null, { timeout: 5000 });
  await page.waitForFunction(() => window.dvPage.stats.playedAheadNs >= 600e9, null, { timeout: 120000, polling: 20 });
  const built = await read();
  console.log(`ten minutes ahead in ${((built.wallMs - from.wallMs) / 1000).toFixed(1)} s from the start ` +
    `(${(built.aheadMs - from.aheadMs).toFixed(0)} ms of work); the module's memory then ${(built.memoryBytes / 2 ** 20).toFixed(1)} MiB`);
  // Seeks into the ten minutes never watched, spread over the snapshots' 30 s
  // (a seek plays unseen from the one before its target).
  const seeks = [];
  for (let i = 0; i < 12; ++i) {
    const target = (100 + 41.3 * i) * 1e9;
    seeks.push(await page.evaluate(async (t) => {
      const asked = performance.now();
      window.dvPage.seekTo(t);
      for (;;) {
        const frame = await window.dvPage.captureNext();
        if (frame.timeNs >= t && frame.timeNs - t < 2e7) return frame.drawnAtMs - asked;
      }
    }, target));
  }
  console.log(`seeks into them, to the frame on the canvas: ${seeks.map((ms) => ms.toFixed(0)).join(', ')} ms ` +
    `(median ${quantile(seeks, 0.5).toFixed(0)} ms)`);
  // The slider now spans them: the pointer over it asks for previews.
  const box = await page.locator('#player-seek').boundingBox();
  const previews = [];
  for (let i = 0; i < 8; ++i) {
    await page.mouse.move(box.x + box.width * (0.2 + 0.09 * i), box.y + box.height / 2);
    await page.waitForFunction(() => window.dvPage.previewShown.shownAtMs > window.dvPage.previewShown.askedAtMs,
      null, { timeout: 5000, polling: 'raf' });
    previews.push(await page.evaluate(() => window.dvPage.previewShown.shownAtMs - window.dvPage.previewShown.askedAtMs));
  }
  console.log(`previews: ${previews.map((ms) => ms.toFixed(0)).join(', ')} ms (median ${quantile(previews, 0.5).toFixed(0)} ms)`);
  if (problems.length > 0) console.log(`console: ${problems.join('; ')}`);
  await close();
}

const session = { server: await startServer() };
session.browser = await startBrowser();
try {
  if (process.argv.includes('--brief')) {
    await frameCost(session, 5);
  } else {
    await frameCost(session, 15);
    await frameCost(session, 5, '&look=crt');
    await playedAhead(session);
    const firsts = [];
    for (let load = 0; load < 7; ++load) {
      const { page, close } = await openPage(session);
      await firstFrame(page);
      firsts.push(await page.evaluate(() => window.dvPage.stats.firstFrameMs));
      await close();
    }
    console.log(`first frame after navigation: ${firsts.map((ms) => ms.toFixed(0)).join(', ')} ms`);

    // The whole show: night scene, saucer scene, departure, burst, rain, title, end.
    const { page, problems, close } = await openPage(session, 'seed=5&keys=1:space,8:space,12:space');
    await start(page);
    const read = () => page.evaluate(() => ({
      frames: window.dvPage.stats.framesPresented, virtualNs: window.dvPage.stats.lastTimeNs,
      busyMs: window.dvPage.stats.busyMs, wallMs: performance.now(),
      ended: !document.getElementById('overlay').hidden,
    }));
    let previous = await read();
    for (let second = 0; second < 40 && !previous.ended; ++second) {
      await page.waitForTimeout(1000);
      const now = await read();
      const wallS = (now.wallMs - previous.wallMs) / 1000;
      console.log(`virtual ${(now.virtualNs / 1e9).toFixed(1)} s: ${((now.frames - previous.frames) / wallS).toFixed(1)} frames/s, `
        + `pace ${((now.virtualNs - previous.virtualNs) / 1e9 / wallS).toFixed(3)}, `
        + `busy ${((100 * (now.busyMs - previous.busyMs)) / (now.wallMs - previous.wallMs)).toFixed(1)} %`
        + (now.ended ? ' (the show ended in this second)' : ''));
      previous = now;
    }
    console.log(`console: ${problems.join('; ') || 'nothing'}`);
    await close();

    // Seeks: the address's start-at plays the run unseen up to it, as a seek does;
    // the first frame's time after navigation less a plain load's is what it costs.
    const plain = Math.min(...firsts);
    for (const [name, query] of [
      ['the end of the reference run (54 s)', 'seed=42&start-time=21:00:00&keys=12:space,40:space,50:space&start-at=54'],
      ['one hour in the saucer scene', 'seed=42&start-time=21:00:00&keys=12:space&start-at=3600']]) {
      const { page: seekPage, close: closeSeek } = await openPage(session, query);
      await seekPage.waitForFunction(() => window.dvPage.stats.framesPresented > 0, null, { timeout: 120000 });
      const ms = await seekPage.evaluate(() => window.dvPage.stats.firstFrameMs);
      console.log(`seek to ${name}: first frame ${ms.toFixed(0)} ms after navigation, about ${(ms - plain).toFixed(0)} ms more than a plain load`);
      // Then seeks back with the slider, paused, from the snapshots the run kept on its way.
      await start(seekPage);
      await seekPage.keyboard.press('Control+F6');
      await seekPage.waitForFunction(() => document.title.includes('[paused]'), null, { timeout: 5000 });
      const length = await seekPage.evaluate(() => window.dvPage.player.lengthNs);
      for (const fraction of [0.5, 0.99]) {
        const target = Math.floor((length * fraction) / 1e6) * 1e6;
        const seekMs = await seekPage.evaluate(async (t) => {
          const asked = performance.now();
          const input = document.getElementById('player-seek');
          input.value = String(t / 1e6);
          input.dispatchEvent(new Event('input'));
          input.dispatchEvent(new Event('change'));
          for (;;) {
            const frame = await window.dvPage.captureNext();
            if (Math.abs(frame.timeNs - t) < 2e7) return frame.drawnAtMs - asked;
          }
        }, target);
        console.log(`  then a seek back to ${(target / 1e9).toFixed(1)} s: ${seekMs.toFixed(0)} ms`);
      }
      await closeSeek();
    }
  }
} finally {
  await session.browser.stop();
  await session.server.stop();
}
