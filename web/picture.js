'use strict';
// The picture in the page: the fit (sharp by default, or the whole-number scale
// with `?fit=integer`) drawn through a 2D canvas at the canvas's device pixels,
// and the monitor look (`?look=crt`, docs/picture.md) drawn by WebGL. Only the
// look makes a WebGL context: without a GPU, the browser's software WebGL would
// keep the page's main thread busy building the shaders and reading each frame
// back. Where WebGL is missing the look falls back to the plain picture, and
// says so in one line.
window.dvPicture = (function () {
  const width = 640;
  const height = 480;
  const query = new URLSearchParams(location.search);
  const look = query.get('look') === 'crt' ? 'crt' : 'plain';
  const fit = query.get('fit') === 'integer' ? 'integer' : 'sharp';

  const vertexSource = `
attribute vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }`;

  // Texel (x, y) of a 640 x 480 texture read at its centre.
  const fetch = `
uniform sampler2D picture;
vec3 texel(float x, float y) {
  return texture2D(picture, vec2((clamp(x, 0.0, 639.0) + 0.5) / 640.0, (clamp(y, 0.0, 479.0) + 0.5) / 480.0)).rgb;
}`;

  // The glow: three quarters the pixel, a quarter the picture blurred by
  // [1 4 6 4 1] / 16 across and down, at 640 x 480.
  const glowSource = `
precision highp float;
${fetch}
void main() {
  vec2 at = floor(gl_FragCoord.xy);
  float y0 = at.y;  // the target's rows in the picture's order, as the texture's
  vec3 blurred = vec3(0.0);
  for (int dy = -2; dy <= 2; ++dy) {
    float wy = dy == 0 ? 6.0 : (dy == 1 || dy == -1 ? 4.0 : 1.0);
    for (int dx = -2; dx <= 2; ++dx) {
      float wx = dx == 0 ? 6.0 : (dx == 1 || dx == -1 ? 4.0 : 1.0);
      blurred += wx * wy * texel(at.x + float(dx), y0 + float(dy));
    }
  }
  vec3 mixed = (768.0 * texel(at.x, y0) + blurred) / 1024.0;
  gl_FragColor = vec4(floor(mixed * 255.0 + 0.5) / 255.0, 1.0);
}`;

  // The look, as the window's shader draws it.
  const lookSource = `
precision highp float;
${fetch}
uniform vec2 size;
uniform float footprint;
void main() {
  vec2 at = vec2(gl_FragCoord.x, size.y - gl_FragCoord.y);
  float u = at.x * 640.0 / size.x;
  float v = at.y * 480.0 / size.y;
  float line = min(floor(v), 479.0);
  float phase = footprint * cos(6.283185307 * (v - floor(v) - 0.5));
  float p = u - 0.5;
  float left = floor(p);
  float w = clamp((p - left - 0.5) * 2.0 + 0.5, 0.0, 1.0);
  vec3 a = texel(left, line);
  vec3 b = texel(left + 1.0, line);
  vec3 q = a + (b - a) * w;
  vec3 s = q * (1.0 + 0.85 * (1.0 - q) * phase);
  float column = mod(floor(at.x), 3.0);
  vec3 own = vec3(column < 0.5 ? 2.0 : -1.0, abs(column - 1.0) < 0.5 ? 2.0 : -1.0, column > 1.5 ? 2.0 : -1.0);
  gl_FragColor = vec4(clamp(s * (1.0 + 0.3 * (1.0 - s) * own), 0.0, 1.0), 1.0);
}`;

  // The device-pixel rectangle the picture takes in a room of CSS pixels.
  function fitted(roomWidth, roomHeight, ratio) {
    const room = Math.min(roomWidth * ratio / width, roomHeight * ratio / height);
    let scale = room;
    if (fit === 'integer' && room >= 1) scale = Math.floor(room);
    const device = { width: Math.max(1, Math.floor(width * scale)), height: Math.max(1, Math.floor(height * scale)) };
    if (fit === 'sharp') device.height = Math.max(1, Math.min(device.height, Math.floor(device.width * 3 / 4)));
    return device;
  }

  // The look in two passes: the glow into a 640 x 480 framebuffer, then the
  // beam, the lines and the stripes over the canvas.
  function withWebGL(canvas, gl) {
    const compile = (kind, source) => {
      const shader = gl.createShader(kind);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
      return shader;
    };
    const program = (fragment) => {
      const made = gl.createProgram();
      gl.attachShader(made, compile(gl.VERTEX_SHADER, vertexSource));
      gl.attachShader(made, compile(gl.FRAGMENT_SHADER, fragment));
      gl.bindAttribLocation(made, 0, 'position');
      gl.linkProgram(made);
      if (!gl.getProgramParameter(made, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(made));
      return made;
    };
    const texture = () => {
      const made = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, made);
      for (const [name, value] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
        [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]]) gl.texParameteri(gl.TEXTURE_2D, name, value);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
      return made;
    };
    const picture = texture();
    const main = program(lookSource);
    const glow = program(glowSource);
    const glowed = texture();
    const framebuffer = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, glowed, 0);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.enableVertexAttribArray(0);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);

    return {
      look: 'crt',
      draw(rgba) {
        gl.activeTexture(gl.TEXTURE0);
        gl.bindTexture(gl.TEXTURE_2D, picture);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
        gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
        gl.viewport(0, 0, width, height);
        gl.useProgram(glow);
        gl.uniform1i(gl.getUniformLocation(glow, 'picture'), 0);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        gl.bindTexture(gl.TEXTURE_2D, glowed);
        gl.viewport(0, 0, canvas.width, canvas.height);
        gl.useProgram(main);
        gl.uniform1i(gl.getUniformLocation(main, 'picture'), 0);
        gl.uniform2f(gl.getUniformLocation(main, 'size'), canvas.width, canvas.height);
        const halfTurn = Math.PI * height / canvas.height;
        gl.uniform1f(gl.getUniformLocation(main, 'footprint'), Math.sin(halfTurn) / halfTurn);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      },
    };
  }

  // The plain picture through a 2D canvas, the sharp fit as the window's table
  // has it: per axis the frame enlarged by the whole number at or above the
  // canvas's size with nearest neighbour, then drawn down to it linearly (each
  // canvas pixel the enlarged frame at its centre, so that only a pixel across
  // a block's edge blends two colours). At a whole multiple, and below 640 x
  // 480, the frame is drawn straight onto the canvas. Only what differs from the
  // frame shown is drawn again.
  function with2d(canvas) {
    const context = canvas.getContext('2d', { alpha: false });
    const frame = document.createElement('canvas');
    frame.width = width;
    frame.height = height;
    const frameContext = frame.getContext('2d', { alpha: false });
    // The frame enlarged, twice: the one drawn from last is left alone for a
    // frame, since drawing into a canvas while the page still holds what was
    // drawn from it copies it whole. Each is brought up to date from the frame
    // with the rectangles changed since it was drawn into (`behind`).
    const enlarged = [0, 1].map(() => document.createElement('canvas'));
    const enlargedContexts = enlarged.map((one) => one.getContext('2d', { alpha: false }));
    let turn = 0;
    let behind = [];
    // What the canvas shows. A canvas that has just been sized is black (none
    // of them has alpha), and so are the frame and the enlarged frame then, so
    // that only what is not black is drawn first.
    const black = new Uint32Array(new Uint8Array([0, 0, 0, 255]).buffer)[0];
    const shown = new Uint32Array(width * height);
    let shownSize = null;   // the canvas's size when `shown` was drawn
    let image = null;

    // The rectangles where `pixels` differ from the frame shown: runs of rows
    // that changed (joined across a few unchanged ones), each as wide as what
    // changed in it.
    const changes = (pixels) => {
      const found = [];
      let run = null;
      for (let y = 0; y < height; ++y) {
        const row = y * width;
        let left = 0;
        while (left < width && pixels[row + left] === shown[row + left]) ++left;
        if (left === width) continue;
        let right = width;
        while (pixels[row + right - 1] === shown[row + right - 1]) --right;
        if (run && y - run.bottom < 8) {
          run.bottom = y + 1;
          run.left = Math.min(run.left, left);
          run.right = Math.max(run.right, right);
        } else {
          run = { left, right, top: y, bottom: y + 1 };
          found.push(run);
        }
      }
      return found;
    };

    // Draws `source` over the whole of `target`, only inside the rectangle given.
    const drawInside = (target, targetContext, source, left, top, right, bottom) => {
      targetContext.save();
      targetContext.beginPath();
      targetContext.rect(left, top, right - left, bottom - top);
      targetContext.clip();
      targetContext.drawImage(source, 0, 0, target.width, target.height);
      targetContext.restore();
    };

    return {
      look: 'plain',
      draw(rgba) {
        const pixels = new Uint32Array(rgba.buffer, rgba.byteOffset, width * height);
        const across = Math.max(1, Math.ceil(canvas.width / width));
        const down = Math.max(1, Math.ceil(canvas.height / height));
        const whole = canvas.width === across * width && canvas.height === down * height;
        const enlarging = !whole && (across > 1 || down > 1);
        const size = `${canvas.width}x${canvas.height}`;
        if (shownSize !== size) {
          // Sizing a canvas, even to the size it has, makes it black.
          frame.width = width;
          for (const one of enlarged) {
            one.width = enlarging ? across * width : 0;
            one.height = enlarging ? down * height : 0;
          }
          behind = [];
          shown.fill(black);
          shownSize = size;
        }
        const rectangles = changes(pixels);
        if (rectangles.length === 0) return;
        if (!image || image.data.buffer !== rgba.buffer || image.data.byteOffset !== rgba.byteOffset) {
          image = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4), width, height);
        }
        for (const { left, right, top, bottom } of rectangles) {
          shown.set(pixels.subarray(top * width, bottom * width), top * width);
          frameContext.putImageData(image, 0, 0, left, top, right - left, bottom - top);
        }
        let source = frame;
        if (enlarging) {
          source = enlarged[turn];
          const sourceContext = enlargedContexts[turn];
          sourceContext.imageSmoothingEnabled = false;
          for (const { left, right, top, bottom } of behind.concat(rectangles)) {
            drawInside(source, sourceContext, frame, left * across, top * down, right * across, bottom * down);
          }
          behind = rectangles;
          turn = 1 - turn;
        }
        context.imageSmoothingEnabled = !whole;
        context.imageSmoothingQuality = 'low';
        const x = canvas.width / width;
        const y = canvas.height / height;
        // A pixel of the canvas blends at most two of the frame's, one either side.
        for (const { left, right, top, bottom } of rectangles) {
          drawInside(canvas, context, source, Math.max(0, Math.floor(left * x) - 1), Math.max(0, Math.floor(top * y) - 1),
            Math.min(canvas.width, Math.ceil(right * x) + 1), Math.min(canvas.height, Math.ceil(bottom * y) + 1));
        }
      },
    };
  }

  // The picture on `canvas`: draw(rgba) shows a frame (640 x 480 RGBA bytes),
  // place(roomWidth, roomHeight) sizes it to the room (CSS pixels).
  function create(canvas) {
    let drawer = null;
    if (look === 'crt') {
      let problem = 'no WebGL';
      const gl = canvas.getContext('webgl', { alpha: false, antialias: false, preserveDrawingBuffer: true });
      if (gl) {
        try {
          drawer = withWebGL(canvas, gl);
        } catch (error) {
          problem = `the shader does not compile (${error.message.split('\n')[0]})`;
        }
      }
      if (!drawer) {
        // A canvas that has given out a WebGL context takes no 2D one: a fresh one.
        const plain = canvas.cloneNode(false);
        canvas.replaceWith(plain);
        canvas = plain;
        console.warn(`dangavilkiai: the monitor look needs WebGL (${problem}); showing the plain picture`);
      }
    }
    drawer ??= with2d(canvas);
    let last = null;
    return {
      canvas,
      look: drawer.look,
      fit,
      draw(rgba) {
        last = rgba;
        drawer.draw(rgba);
      },
      place(roomWidth, roomHeight) {
        const ratio = window.devicePixelRatio || 1;
        const device = fitted(roomWidth, roomHeight, ratio);
        canvas.style.width = `${device.width / ratio}px`;
        canvas.style.height = `${device.height / ratio}px`;
        if (canvas.width !== device.width || canvas.height !== device.height) {
          canvas.width = device.width;
          canvas.height = device.height;
          if (last) drawer.draw(last);
        }
      },
    };
  }

  return { create, look, fit };
})();
