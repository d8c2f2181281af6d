// What the browser tests share: a static server for the built page on
// 127.0.0.1, Debian's chromium driven by playwright-core, and a tiny runner that
// prints one line per test and a 'N passed, N failed' line.
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const site = process.env.DV_WEB_SITE || path.join(repository, 'build/web/site');

// The page is served from a folder deep below the server's root, so that any
// address that is not relative to the page fails.
export const folder = '/some/deep/folder/';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves `root` (the built site unless a test gives a copy of its own).
export async function startServer(root = site) {
  const requests = [];
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    requests.push(url.pathname);
    const name = url.pathname === folder ? 'index.html' : url.pathname.slice(folder.length);
    if (!url.pathname.startsWith(folder) || name.includes('/') || name.includes('..')) {
      response.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(path.join(root, name));
      response.writeHead(200, {
        'Content-Type': contentTypes[path.extname(name)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    url: origin + folder,
    requests,
    // Open keep-alive connections are cut too, so the server is gone at once.
    stop: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

function chromiumArgs(userData) {
  const args = [
    '--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run',
    // The monitor look draws with WebGL, which headless Chromium without a GPU
    // gives only in software, and only when asked.
    '--enable-unsafe-swiftshader',
    `--user-data-dir=${userData}`, '--remote-debugging-pipe',
  ];
  // Chromium's sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

const executablePath = process.env.DV_CHROMIUM || '/usr/bin/chromium';

export async function startBrowser() {
  const userData = await mkdtemp(path.join(tmpdir(), 'dv-chromium-'));
  const browser = await chromium.launch({
    executablePath,
    ignoreDefaultArgs: true,
    args: [...chromiumArgs(userData), '--no-startup-window'],
  });
  return {
    browser,
    async stop() {
      await browser.close();
      await rm(userData, { recursive: true, force: true });
    },
  };
}

// A browser profile of its own, as a viewer has one: unlike the contexts that
// startBrowser's tests open, Chromium offers to install web apps in it.
export async function startProfile() {
  const userData = await mkdtemp(path.join(tmpdir(), 'dv-chromium-'));
  const context = await chromium.launchPersistentContext(userData, {
    executablePath,
    ignoreDefaultArgs: true,
    args: [...chromiumArgs(userData), 'about:blank'],
  });
  return {
    context,
    page: context.pages()[0] || await context.newPage(),
    async stop() {
      await context.close();
      await rm(userData, { recursive: true, force: true });
    },
  };
}

// A recording stand-in for WebAudio: its clock follows the page's clock, and
// every oscillator it makes is kept in window.dvAudioLog. `state` starts as the
// test asks ('running' or 'suspended') and resume() makes it 'running' unless
// the test holds it suspended.
export function recordingAudio() {
  window.dvAudioLog = { oscillators: [], instances: [], filters: [], gains: [], holdSuspended: false };
  class RecordingParam {
    constructor(value) { this.value = value; }
  }
  class RecordingNode {
    connect() {}
    disconnect() {}
  }
  class RecordingAudioContext {
    constructor() {
      window.dvAudioLog.instances.push(this);
      this.state = window.dvAudioInitialState || 'suspended';
      this.destination = new RecordingNode();
      this.sampleRate = 48000;
      this.clockStartMs = performance.now();
      this.stoppedAtSeconds = 0;
      this.stoppedForSeconds = 0;
    }
    get currentTime() {
      if (this.state !== 'running') return this.stoppedAtSeconds;
      return (performance.now() - this.clockStartMs) / 1000 - this.stoppedForSeconds;
    }
    resume() {
      if (this.state !== 'running' && !window.dvAudioLog.holdSuspended) {
        this.stoppedForSeconds = (performance.now() - this.clockStartMs) / 1000 - this.stoppedAtSeconds;
        this.state = 'running';
      }
      return Promise.resolve();
    }
    suspend() {
      if (this.state === 'running') {
        this.stoppedAtSeconds = this.currentTime;
        this.state = 'suspended';
      }
      return Promise.resolve();
    }
    createGain() {
      const node = new RecordingNode();
      node.gain = new RecordingParam(1);
      window.dvAudioLog.gains.push(node.gain);
      return node;
    }
    createIIRFilter(feedforward, feedback) {
      window.dvAudioLog.filters.push({ feedforward, feedback });
      return new RecordingNode();
    }
    createOscillator() {
      const context = this;
      const entry = { type: 'sine', frequency: 0, start: null, stop: null, madeAt: 0 };
      const node = new RecordingNode();
      node.frequency = new RecordingParam(440);
      Object.defineProperty(node, 'type', { set(value) { entry.type = value; }, get() { return entry.type; } });
      node.start = (when) => {
        entry.frequency = node.frequency.value;
        entry.start = when;
        entry.madeAt = context.currentTime;
      };
      node.stop = (when) => { entry.stop = when; };
      window.dvAudioLog.oscillators.push(entry);
      return node;
    }
  }
  window.AudioContext = RecordingAudioContext;
  window.webkitAudioContext = RecordingAudioContext;
}

// Collects what a page (and the frames in it) prints as errors or warnings, and
// the requests it makes outside `origin`. The software GL's note on a test
// reading the WebGL canvas back is the test's own doing, not the page's.
export function watchPage(page, origin) {
  const problems = [];
  const foreign = [];
  page.on('console', (message) => {
    if (/GPU stall due to ReadPixels/.test(message.text())) return;
    if (message.type() === 'error' || message.type() === 'warning') problems.push(`${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.on('request', (request) => {
    if (!request.url().startsWith(origin + '/')) foreign.push(request.url());
  });
  return { problems, foreign };
}

// Opens the page with `query` and collects what it prints; `audio` installs the
// recording stand-in in the given state, `before` runs in the page before its
// own scripts.
export async function openPage(session, query = '', { audio = null, before = null, pixelRatio = 1,
  viewport = { width: 1400, height: 1100 } } = {}) {
  const context = await session.browser.browser.newContext({ viewport, deviceScaleFactor: pixelRatio });
  const page = await context.newPage();
  const { problems, foreign } = watchPage(page, session.server.origin);
  if (audio) {
    await page.addInitScript((state) => { window.dvAudioInitialState = state; }, audio);
    await page.addInitScript(recordingAudio);
  }
  if (before) await page.addInitScript(before);
  await page.goto(session.server.url + (query ? `?${query}` : ''));
  return { page, problems, foreign, close: () => context.close() };
}

// Waits until the page has presented its first frame.
export async function firstFrame(page) {
  await page.waitForFunction(() => window.dvPage && window.dvPage.stats.framesPresented > 0, null, { timeout: 10000 });
}

export async function start(page) {
  await firstFrame(page);
  await page.mouse.click(700, 400);
  await page.waitForFunction(() => window.dvPage.stats.framesPresented > 1, null, { timeout: 10000 });
}

// Waits until virtual time reaches `seconds`.
export async function untilVirtual(page, seconds, timeout = seconds * 1000 + 10000) {
  await page.waitForFunction((ns) => window.dvPage.stats.lastTimeNs >= ns, seconds * 1e9, { timeout, polling: 50 });
}

// The frame the page presents after `act` (a key press, say), with a digest of
// its attributes; null when none came within `timeoutMs`. The capture is set
// up before `act` starts: Chromium may handle an input event before a script
// sent ahead of it while the page's main thread is busy, and a paused page
// presents nothing after the frame it stepped to.
export async function frameAfter(page, act, timeoutMs = 5000) {
  await page.evaluate(() => { window.dvFrameAfter = window.dvPage.captureNext(); });
  await act();
  return page.evaluate(async (timeout) => {
    const frame = await Promise.race([window.dvFrameAfter, new Promise((r) => setTimeout(() => r(null), timeout))]);
    if (!frame) return null;
    let digest = 0;
    for (const a of frame.attributes) digest = (Math.imul(digest, 31) + a) | 0;
    return { digest, index: frame.index, timeNs: frame.timeNs };
  }, timeoutMs);
}

export function check(condition, message) {
  if (!condition) throw new Error(message);
}

// Runs the tests in order and reports each; returns the number that failed.
export async function runTests(tests) {
  const session = { server: await startServer() };
  let passed = 0;
  let failed = 0;
  try {
    session.browser = await startBrowser();
    for (const [name, body] of tests) {
      const started = performance.now();
      try {
        await body(session);
        passed += 1;
        console.log(`ok    ${name} (${Math.round(performance.now() - started)} ms)`);
      } catch (error) {
        failed += 1;
        console.log(`FAIL  ${name}\n      ${String(error && error.stack || error).split('\n').join('\n      ')}`);
      }
    }
  } finally {
    if (session.browser) await session.browser.stop();
    await session.server.stop();
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed;
}
