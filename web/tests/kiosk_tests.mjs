// The page left to play by itself: ?kiosk tours the scenes and loops the show,
// shows no controls and no cursor, goes full screen at the first tap and keeps
// the display awake; ?tour and ?loop alone, and their mistakes.
import { check, firstFrame, openPage, untilVirtual } from './harness.mjs';

// Attribute 15: light blue in the night palette, white in the saucer scene's.
const nightWhite = 65536 * 63 + 256 * 50 + 40;
const defaultWhite = 65536 * 63 + 256 * 63 + 63;

const untilPalette15 = (page, value, timeout) =>
  page.waitForFunction((v) => window.dvPage.stats.palette[15] === v, value, { timeout, polling: 20 });

export const tests = [
  ['the kiosk shows no controls or cursor, goes full screen at the tap, keeps the display awake, tours and loops', async (session) => {
    // The tour's scenes a second each: the show ends after 10.4 s and starts again.
    const { page, problems, close } = await openPage(session, 'kiosk&tour=1,1,1&seed=5', {
      before: () => {
        window.dvFullscreenAsked = 0;
        const request = Element.prototype.requestFullscreen;
        Element.prototype.requestFullscreen = function (...args) {
          window.dvFullscreenAsked += 1;
          return request.apply(this, args);
        };
      },
    });
    await page.context().grantPermissions(['screen-wake-lock']).catch(() => {});
    await firstFrame(page);
    const before = await page.evaluate(() => ({
      warning: document.querySelector('#overlay .warning').textContent,
      overlay: !document.getElementById('overlay').hidden,
    }));
    await page.mouse.click(700, 400);
    // The show starts in the default palette and sets the night's at once.
    await untilVirtual(page, 1);
    await untilPalette15(page, defaultWhite, 10000);  // the night scene left with no key typed (2.15 s)
    await untilVirtual(page, 11);
    await untilPalette15(page, nightWhite, 10000);    // the show again, from its night scene
    const after = await page.evaluate(() => {
      const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
      return {
        footer: getComputedStyle(document.querySelector('footer')).display !== 'none',
        bar: shown('player-bar'),
        cursor: getComputedStyle(document.getElementById('canvas')).cursor,
        overlay: !document.getElementById('overlay').hidden,
        fullscreenAsked: window.dvFullscreenAsked,
        wakeLock: window.dvPage.stats.wakeLock,
      };
    });
    // The pointer over the picture brings no bar.
    await page.mouse.move(600, 300);
    await page.mouse.move(700, 400);
    await page.waitForTimeout(200);
    const barAfterPointer = await page.evaluate(() => getComputedStyle(document.getElementById('player-bar')).display);
    await close();
    check(problems.length === 0, `console: ${problems.join('; ')}`);
    check(before.overlay && /flashes/.test(before.warning), 'the photosensitivity warning comes first');
    check(!after.footer && !after.bar && barAfterPointer === 'none', 'the kiosk shows its controls');
    check(after.cursor === 'none', `cursor ${after.cursor}`);
    check(!after.overlay, 'the show ended instead of starting again');
    check(after.fullscreenAsked === 1, `full screen asked ${after.fullscreenAsked} times`);
    check(after.wakeLock === 'held', `wake lock: ${after.wakeLock}`);
    console.log(`      wake lock ${after.wakeLock}; full screen asked at the tap`);
  }],

  ['?loop starts the show again when it ends, and ?tour moves a scene on that no key ends', async (session) => {
    // The keys end the first show quickly; the second night scene waits for the tour.
    const { page, problems, close } = await openPage(session, 'loop&tour=2&seed=5&keys=1:space,2:space,3:space');
    await firstFrame(page);
    await page.mouse.click(700, 400);
    await untilVirtual(page, 1.5);
    await untilPalette15(page, defaultWhite, 10000);
    // The show ends at about 9 s; the next one's night scene waits for no key.
    await untilPalette15(page, nightWhite, 15000);
    const again = await page.evaluate(() => ({
      overlay: !document.getElementById('overlay').hidden, bar: !document.getElementById('player-bar').hidden,
      ns: window.dvPage.stats.lastTimeNs,
    }));
    await untilPalette15(page, defaultWhite, 10000);
    const toured = await page.evaluate(() => window.dvPage.stats.lastTimeNs);
    await close();
    check(problems.length === 0, `console: ${problems.join('; ')}`);
    check(!again.overlay && again.bar && again.ns > 8e9, `the show ended instead of starting again, or the bar went: ${JSON.stringify(again)}`);
    // As the native player's toured run: the tour's key at 11.23 s.
    check(toured > 11e9 && toured < 11.5e9, `the tour moved the night scene on at ${toured / 1e9} s`);
  }],

  ['a tour, loop or kiosk the page cannot take is named and does not start', async (session) => {
    const cases = [
      ['tour=0', /tour: .*'0'/],
      ['tour=1,2,3,4', /tour: /],
      ['loop=yes', /loop: takes no value/],
      ['kiosk=1', /kiosk: takes no value/],
    ];
    for (const [query, expected] of cases) {
      const { page, close } = await openPage(session, query);
      await page.waitForFunction(() => /cannot do/.test(document.getElementById('overlay-text').textContent), null,
        { timeout: 10000 });
      const text = await page.evaluate(() => document.getElementById('overlay-text').textContent);
      await close();
      check(expected.test(text), `${query}: ${text}`);
    }
  }],
];
