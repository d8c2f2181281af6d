'use strict';
// The picture in the page: the fit (sharp by default, or the whole-number scale
// with `?fit=integer`) and the monitor look (`?look=crt`, docs/picture.md), drawn
// by WebGL at the canvas's device pixels. Without WebGL the page shows the plain
// picture through a 2D canvas, and with the look asked says so in one line.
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

  // The sharp fit: per axis the pixel enlarged by the whole number n at or
  // above the size, then linear down (as the window's table has it).
  const sharpSource = `
precision highp float;
${fetch}
uniform vec2 size;     // the canvas in device pixels
uniform vec2 scale;    // the whole number per axis
vec2 tap(float centre, float source, float outSize, float n) {
  float p = (centre * source / outSize) * n - 0.5;
  float j = floor(p);
  float first = min(floor(j / n), source - 1.0);
  float next = min(floor((j + 1.0) / n), source - 1.0);
  return vec2(first, next == first ? 0.0 : p - j);
}
void main() {
  vec2 at = vec2(gl_FragCoord.x, size.y - gl_FragCoord.y);
  vec2 x = tap(at.x, 640.0, size.x, scale.x);
  vec2 y = tap(at.y, 480.0, size.y, scale.y);
  vec3 top = mix(texel(x.x, y.x), texel(x.x + 1.0, y.x), x.y);
  vec3 bottom = mix(texel(x.x, y.x + 1.0), texel(x.x + 1.0, y.x + 1.0), x.y);
  gl_FragColor = vec4(mix(top, bottom, y.y), 1.0);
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
    const main = program(look === 'crt' ? lookSource : sharpSource);
    let glow = null;
    let glowed = null;
    let framebuffer = null;
    if (look === 'crt') {
      glow = program(glowSource);
      glowed = texture();
      framebuffer = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, glowed, 0);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    }
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.enableVertexAttribArray(0);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);

    return {
      draw(rgba) {
        gl.activeTexture(gl.TEXTURE0);
        gl.bindTexture(gl.TEXTURE_2D, picture);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
        if (glow) {
          gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
          gl.viewport(0, 0, width, height);
          gl.useProgram(glow);
          gl.uniform1i(gl.getUniformLocation(glow, 'picture'), 0);
          gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
          gl.bindFramebuffer(gl.FRAMEBUFFER, null);
          gl.bindTexture(gl.TEXTURE_2D, glowed);
        }
        gl.viewport(0, 0, canvas.width, canvas.height);
        gl.useProgram(main);
        gl.uniform1i(gl.getUniformLocation(main, 'picture'), 0);
        gl.uniform2f(gl.getUniformLocation(main, 'size'), canvas.width, canvas.height);
        if (look === 'crt') {
          const halfTurn = Math.PI * height / canvas.height;
          gl.uniform1f(gl.getUniformLocation(main, 'footprint'), Math.sin(halfTurn) / halfTurn);
        } else {
          gl.uniform2f(gl.getUniformLocation(main, 'scale'), Math.max(1, Math.ceil(canvas.width / width)),
            Math.max(1, Math.ceil(canvas.height / height)));
        }
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      },
    };
  }

  // The plain picture through a 2D canvas at 640 x 480, enlarged by the browser.
  function with2d(canvas) {
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d', { alpha: false });
    let image = null;
    return {
      fixedSize: true,
      draw(rgba) {
        if (!image || image.data.buffer !== rgba.buffer || image.data.byteOffset !== rgba.byteOffset) {
          image = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4), width, height);
        }
        context.putImageData(image, 0, 0);
      },
    };
  }

  // The picture on `canvas`: draw(rgba) shows a frame (640 x 480 RGBA bytes),
  // place(roomWidth, roomHeight) sizes it to the room (CSS pixels).
  function create(canvas) {
    let drawer = null;
    let problem = null;
    const gl = canvas.getContext('webgl', { alpha: false, antialias: false, preserveDrawingBuffer: true });
    if (gl) {
      try {
        drawer = withWebGL(canvas, gl);
      } catch (error) {
        problem = `the shader does not compile (${error.message.split('\n')[0]})`;
      }
    } else {
      problem = 'no WebGL';
    }
    if (!drawer) {
      // A canvas that has given out a WebGL context takes no 2D one: a fresh one.
      const plain = canvas.cloneNode(false);
      canvas.replaceWith(plain);
      canvas = plain;
      drawer = with2d(canvas);
      if (look === 'crt') console.warn(`dangavilkiai: the monitor look needs WebGL (${problem}); showing the plain picture`);
    }
    let last = null;
    return {
      canvas,
      look: drawer.fixedSize ? 'plain' : look,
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
        if (!drawer.fixedSize && (canvas.width !== device.width || canvas.height !== device.height)) {
          canvas.width = device.width;
          canvas.height = device.height;
          if (last) drawer.draw(last);
        }
      },
    };
  }

  return { create, look, fit };
})();
