// The page as an app and as an embed: it installs, plays offline once visited,
// takes a new build in place of the old one, and plays in a small frame of
// another site, fitting it.
import { createServer } from 'node:http';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { check, firstFrame, repository, site, start, startProfile, startServer, untilVirtual, watchPage } from './harness.mjs';

// The service worker's caches, as the page sees them.
function cacheNames(page) {
  return page.evaluate(() => caches.keys());
}

// A copy of the built site that a test may change as a new build would.
async function copyOfSite() {
  const folder = await mkdtemp(path.join(tmpdir(), 'dv-site-'));
  await cp(site, folder, { recursive: true });
  return folder;
}

// The <iframe> snippet of docs/web.md, pointed at `url`.
async function documentedIframe(url) {
  const text = await readFile(path.join(repository, 'docs/web.md'), 'utf8');
  const snippet = /```html\n(<iframe[\s\S]*?<\/iframe>)\n```/.exec(text);
  check(snippet, 'docs/web.md has no <iframe> snippet');
  return snippet[1].replace(/src="[^"]*"/, `src="${url}"`);
}

// Another site (another origin) whose page holds `body`.
async function startHostSite(body) {
  const server = createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(`<!DOCTYPE html><html><body style="margin: 10px; background: #ddd">${body}</body></html>`);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, stop: () => new Promise((resolve) => server.close(resolve)) };
}

export const tests = [
  ['the page installs as an app and, once visited, plays with its server gone', async () => {
    const folder = await copyOfSite();
    const server = await startServer(folder);
    const profile = await startProfile();
    try {
      const { page } = profile;
      const { problems, foreign } = watchPage(page, server.origin);
      await page.goto(server.url);
      await firstFrame(page);
      const scope = await page.evaluate(() => navigator.serviceWorker.ready.then((registration) => registration.scope));
      const cdp = await profile.context.newCDPSession(page);
      const manifest = await cdp.send('Page.getAppManifest');
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');

      await server.stop();
      const fromNetwork = [];
      page.on('response', (response) => { if (!response.fromServiceWorker()) fromNetwork.push(response.url()); });
      await page.goto(`${server.url}?seed=7`);
      await start(page);
      await untilVirtual(page, 2);
      check(manifest.errors.length === 0, `manifest: ${JSON.stringify(manifest.errors)}`);
      check(installabilityErrors.length === 0, `not installable: ${installabilityErrors.map((e) => e.errorId).join(', ')}`);
      check(scope === server.url, `the worker's scope is ${scope}`);
      check(fromNetwork.length === 0, `not from the worker: ${fromNetwork.join(', ')}`);
      check(problems.length === 0, `console: ${problems.join('; ')}`);
      check(foreign.length === 0, `requests outside the page's server: ${foreign.join(', ')}`);
    } finally {
      await profile.stop();
      await rm(folder, { recursive: true, force: true });
    }
  }],

  ['a new build of the site replaces the cached one at the next visit but one', async () => {
    const folder = await copyOfSite();
    const server = await startServer(folder);
    const profile = await startProfile();
    try {
      const { page } = profile;
      await page.goto(server.url);
      await page.evaluate(() => navigator.serviceWorker.ready);
      const before = await cacheNames(page);

      // The new build: a changed page.js, and so a new digest in the worker.
      const worker = await readFile(path.join(folder, 'service-worker.js'), 'utf8');
      const digest = /\$\{cachePrefix\}([0-9a-f]+)/.exec(worker)[1];
      await writeFile(path.join(folder, 'service-worker.js'), worker.replace(digest, 'feedfacefeedface'));
      await writeFile(path.join(folder, 'page.js'), `${await readFile(path.join(folder, 'page.js'), 'utf8')}\nwindow.dvNewBuild = true;\n`);

      await page.reload();   // still the old build, from its cache; the browser looks for a new worker
      const oldBuildServed = await page.evaluate(() => window.dvNewBuild === undefined);
      // Chromium looks a few seconds after the visit; the new worker then fills
      // its cache and deletes the old one.
      let after = before;
      for (const started = Date.now(); Date.now() - started < 15000; await page.waitForTimeout(100)) {
        after = await cacheNames(page);
        if (after.length === 1 && after[0].endsWith(' feedfacefeedface')) break;
      }
      await page.reload();
      await firstFrame(page);
      const newBuildServed = await page.evaluate(() => window.dvNewBuild === true);
      check(before.length === 1 && !before[0].endsWith('feedfacefeedface'), `caches at first: ${before}`);
      check(after.length === 1 && after[0].endsWith(' feedfacefeedface'), `caches after the new build: ${after}`);
      check(oldBuildServed, 'the first visit after the new build did not come from the cache');
      check(newBuildServed, 'the visit after that did not run the new build');
    } finally {
      await profile.stop();
      await server.stop();
      await rm(folder, { recursive: true, force: true });
    }
  }],

  ['in a small frame of another site the page fits it at 4:3, plays with sound, and fits again when resized', async (session) => {
    const host = await startHostSite(await documentedIframe(session.server.url));
    const context = await session.browser.browser.newContext({ viewport: { width: 900, height: 700 } });
    // Keeps the page's AudioContext where the test can see its state.
    await context.addInitScript(() => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(...args) {
          super(...args);
          window.dvAudioContext = this;
        }
      };
    });
    try {
      const page = await context.newPage();
      const { problems } = watchPage(page, session.server.origin);
      await page.goto(host.url);
      const iframe = page.locator('iframe');
      const frame = await (await iframe.elementHandle()).contentFrame();
      await firstFrame(frame);

      // How the picture sits in the frame.
      const fit = () => frame.evaluate(() => {
        const box = document.getElementById('canvas').getBoundingClientRect();
        const overlay = document.getElementById('overlay');
        const root = document.documentElement;
        return {
          width: box.width, height: box.height, left: box.left, top: box.top, right: box.right, bottom: box.bottom,
          roomWidth: root.clientWidth, roomHeight: root.clientHeight,
          scrolls: root.scrollWidth > root.clientWidth || root.scrollHeight > root.clientHeight,
          overlayOverflows: !overlay.hidden && overlay.scrollHeight > overlay.clientHeight + 1,
        };
      });
      const checkFit = (f, size) => {
        check(!f.scrolls, `${size}: the page scrolls in its frame`);
        check(f.left >= 0 && f.top >= 0 && f.right <= f.roomWidth + 0.5 && f.bottom <= f.roomHeight + 0.5,
          `${size}: the picture (${f.left},${f.top})-(${f.right},${f.bottom}) leaves its ${f.roomWidth} x ${f.roomHeight} frame`);
        check(Math.abs(f.width / f.height - 4 / 3) < 0.01, `${size}: the picture is ${f.width} x ${f.height}`);
        check(f.width >= 0.8 * f.roomWidth || f.height >= 0.75 * f.roomHeight,
          `${size}: the picture is ${f.width} x ${f.height} in a ${f.roomWidth} x ${f.roomHeight} frame`);
        check(!f.overlayOverflows, `${size}: the overlay's text overflows the picture`);
      };

      // [frame width, height] in CSS pixels, as a site might set them.
      const sizes = [[320, 240], [240, 320], [800, 400]];
      const resize = async ([width, height]) => {
        await iframe.evaluate((element, [w, h]) => {
          element.style.width = `${w}px`;
          element.style.height = `${h}px`;
          element.style.maxWidth = 'none';
        }, [width, height]);
        await page.waitForTimeout(200);
      };
      await resize(sizes[0]);
      checkFit(await fit(), '320 x 240 before the start');

      await iframe.click();
      await frame.waitForFunction(() => window.dvPage.stats.framesPresented > 30, null, { timeout: 10000 });
      const audioState = await frame.evaluate(() => window.dvAudioContext && window.dvAudioContext.state);
      for (const size of sizes) {
        await resize(size);
        checkFit(await fit(), `${size[0]} x ${size[1]}`);
      }
      const frames = await frame.evaluate(() => window.dvPage.stats.framesPresented);
      await page.waitForTimeout(500);
      const later = await frame.evaluate(() => window.dvPage.stats.framesPresented);
      check(later > frames + 15, `the show stood still in the frame (${frames}, then ${later} frames)`);
      check(audioState === 'running', `the sound did not start in the frame (${audioState})`);
      check(problems.length === 0, `console: ${problems.join('; ')}`);
    } finally {
      await context.close();
      await host.stop();
    }
  }],
];
