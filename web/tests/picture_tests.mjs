// The picture in the page: the sharp fit's blocks on a fractional device-pixel
// ratio, the monitor look's WebGL against the definition (docs/picture.md) on
// the same frame, and its cost a frame.
import { check, openPage, start, untilVirtual } from './harness.mjs';

// Paused, one frame on: that frame, and what the canvas shows of it (nothing
// draws meanwhile), compared in the page with what the fit or the look should
// make of it.
async function compareNextFrame(page) {
  await page.keyboard.press('Control+F6');
  await page.waitForTimeout(300);
  await page.evaluate(() => {
    window.dvCaught = null;
    window.dvPage.captureNext().then((frame) => { window.dvCaught = frame; });
  });
  await page.keyboard.press('Control+Shift+ArrowRight');
  await page.waitForFunction(() => window.dvCaught !== null, null, { timeout: 5000 });
  await page.waitForTimeout(100);
  const result = await page.evaluate(async () => {
    const frame = window.dvCaught;
    const canvas = document.getElementById('canvas');
    const w = canvas.width;
    const h = canvas.height;
    // The look is drawn by WebGL (its rows bottom up), the plain picture in 2D.
    const gl = canvas.getContext('webgl');
    let at;
    if (gl) {
      const shown = new Uint8Array(w * h * 4);
      gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, shown);
      at = (x, y, c) => shown[((h - 1 - y) * w + x) * 4 + c];
    } else {
      const shown = canvas.getContext('2d').getImageData(0, 0, w, h).data;
      at = (x, y, c) => shown[(y * w + x) * 4 + c];
    }
    const eight = (v) => Math.round(((v & 63) * 255) / 63);
    const rgb = new Uint8Array(640 * 480 * 3);
    frame.attributes.forEach((a, i) => {
      const v = frame.palette[a];
      rgb[3 * i] = eight(v);
      rgb[3 * i + 1] = eight(v >> 8);
      rgb[3 * i + 2] = eight(v >> 16);
    });
    const source = (x, y, c) => rgb[3 * (y * 640 + x) + c];
    const result = { width: w, height: h, worst: 0, total: 0, wrong: 0 };
    if (gl) {
      // The definition, as capture/formats/crt_picture.cpp has it.
      const taps = [1, 4, 6, 4, 1];
      const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), hi);
      const glowed = new Uint8Array(rgb.length);
      for (let y = 0; y < 480; ++y) {
        for (let x = 0; x < 640; ++x) {
          for (let c = 0; c < 3; ++c) {
            let blurred = 0;
            for (let dy = -2; dy <= 2; ++dy) {
              for (let dx = -2; dx <= 2; ++dx) blurred += taps[dy + 2] * taps[dx + 2] * source(clamp(x + dx, 0, 639), clamp(y + dy, 0, 479), c);
            }
            glowed[3 * (y * 640 + x) + c] = (768 * source(x, y, c) + blurred + 512) >> 10;
          }
        }
      }
      const halfTurn = (Math.PI * 480) / h;
      const footprint = Math.sin(halfTurn) / halfTurn;
      for (let y = 0; y < h; ++y) {
        const v = ((y + 0.5) * 480) / h;
        const line = Math.min(Math.floor(v), 479);
        const phase = footprint * Math.cos(2 * Math.PI * (v - Math.floor(v) - 0.5));
        for (let x = 0; x < w; ++x) {
          const p = ((x + 0.5) * 640) / w - 0.5;
          const left = Math.floor(p);
          const weight = clamp((p - left - 0.5) * 2 + 0.5, 0, 1);
          for (let c = 0; c < 3; ++c) {
            const a = glowed[3 * (line * 640 + clamp(left, 0, 639)) + c];
            const b = glowed[3 * (line * 640 + clamp(left + 1, 0, 639)) + c];
            const q = (a + (b - a) * weight) / 255;
            const s = q * (1 + 0.85 * (1 - q) * phase);
            const o = s * (1 + 0.3 * (1 - s) * (x % 3 === c ? 2 : -1));
            const difference = Math.abs(at(x, y, c) - Math.round(clamp(o, 0, 1) * 255));
            result.worst = Math.max(result.worst, difference);
            result.total += difference;
          }
        }
      }
      result.total /= w * h * 3;
      return result;
    }
    // The sharp fit: a pixel wholly inside one pixel of the show has its colour,
    // one across an edge lies between the colours it covers.
    for (let y = 0; y < h; ++y) {
      const top = Math.floor((y * 480) / h);
      const bottom = Math.floor(((y + 1) * 480 - 1) / h);
      for (let x = 0; x < w; ++x) {
        const left = Math.floor((x * 640) / w);
        const right = Math.floor(((x + 1) * 640 - 1) / w);
        for (let c = 0; c < 3; ++c) {
          let low = 255;
          let high = 0;
          for (let sy = top; sy <= bottom; ++sy) {
            for (let sx = left; sx <= right; ++sx) {
              low = Math.min(low, source(sx, sy, c));
              high = Math.max(high, source(sx, sy, c));
            }
          }
          const value = at(x, y, c);
          if (value < low - 1 || value > high + 1) result.wrong += 1;
        }
      }
    }
    return result;
  });
  await page.keyboard.press('Control+F6');
  return result;
}

export const tests = [
  ['the sharp fit fills the room at 4:3 in device pixels with exact blocks, at a fractional device-pixel ratio too, and where the look has no WebGL', async (session) => {
    const withoutWebGL = () => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl' ? null : getContext.call(this, kind, ...rest);
      };
    };
    // [device pixels per CSS pixel, the address's look, what the page says]
    for (const [pixelRatio, look, said] of [[1, '', []], [1.25, '', []],
      [1.25, '&look=crt', ['warning: dangavilkiai: the monitor look needs WebGL (no WebGL); showing the plain picture']]]) {
      const { page, problems, close } = await openPage(session, `seed=1&start-time=21:00:00${look}`,
        { pixelRatio, before: look ? withoutWebGL : null });
      await start(page);
      await untilVirtual(page, 2);
      const result = await compareNextFrame(page);
      const css = await page.evaluate(() => [parseFloat(canvas.style.width), parseFloat(canvas.style.height)]);
      await close();
      check(Math.abs(result.width * 3 - result.height * 4) <= 4, `canvas ${result.width} x ${result.height} is not 4:3`);
      check(Math.abs(css[0] * pixelRatio - result.width) < 0.5, `CSS width ${css[0]} for ${result.width} device pixels`);
      check(result.width > 1280 || result.height > 960 || pixelRatio !== 1, `canvas ${result.width} x ${result.height} does not fill the room`);
      check(result.wrong === 0, `${result.wrong} channels outside the pixels they cover at ${pixelRatio}${look}`);
      check(problems.join('; ') === said.join('; '), `console: ${problems.join('; ')}`);
    }
  }],

  ['the monitor look in WebGL agrees with the definition within 3 steps and costs under 2 ms a frame', async (session) => {
    const { page, problems, close } = await openPage(session, 'seed=1&start-time=21:00:00&look=crt');
    await start(page);
    await untilVirtual(page, 3);
    const result = await compareNextFrame(page);
    const before = await page.evaluate(() => ({ ...window.dvPage.stats }));
    await untilVirtual(page, 6);
    const after = await page.evaluate(() => ({ ...window.dvPage.stats }));
    await close();
    const costMs = (after.busyMs - before.busyMs) / (after.framesPresented - before.framesPresented);
    console.log(`    look: ${result.width} x ${result.height}, worst ${result.worst}, mean ${result.total.toFixed(3)}; ${costMs.toFixed(2)} ms a frame`);
    check(result.worst <= 3 && result.total < 0.1, `worst ${result.worst}, mean ${result.total}`);
    check(costMs < 2, `${costMs} ms a frame`);
    check(problems.length === 0, `console: ${problems.join('; ')}`);
  }],
];
