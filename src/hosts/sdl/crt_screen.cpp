/*
 * Draws the picture with the look of a cathode-ray tube through OpenGL. present() has upload()
 * turn changed rows of attributes into RGB, mix the glow on the CPU and send them to a texture; a
 * shader then scales that into the window with scanlines and a colour mask, and an optional
 * overlay, painted by a callback into an SDL surface, is blended on top. make() hands out a screen
 * only when its whole set-up succeeded. The OpenGL calls need the context from setUp() to be
 * current.
 */
#include "hosts/sdl/crt_screen.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "capture/capture.h"
#include "platform/display.h"
#include "hosts/sdl/picture_fit.h"

namespace dv {

namespace {

// The look shader repeats the picture's size as the literals 640.0 and 480.0, so a change here has
// to reach its text as well.
constexpr int crt_width = Display::width;
constexpr int crt_height = Display::height;

// quad() delivers corners already in clip space. The fragment shaders work from gl_FragCoord, so
// no texture coordinates are passed on.
constexpr const char* vertex_source = R"(#version 120
attribute vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
)";

// The look of docs/picture.md for the pixel at gl_FragCoord, from the glowed
// picture (640 x 480, read at texel centres only).
constexpr const char* look_source = R"(#version 120
uniform sampler2D glowed;
uniform vec4 rect;            // the picture: left, top (from the window's top), width, height
uniform float window_height;
uniform float footprint;      // the scanline's swing as one output pixel sees it
const float sharpness = 2.0;
const float depth = 0.85;
const float mask = 0.3;
void main() {
    vec2 at = vec2(gl_FragCoord.x - rect.x, window_height - gl_FragCoord.y - rect.y);
    float u = at.x * 640.0 / rect.z;
    float v = at.y * 480.0 / rect.w;
    float line = min(floor(v), 479.0);
    float phase = footprint * cos(6.283185307 * (v - floor(v) - 0.5));
    float p = u - 0.5;
    float left = floor(p);
    float w = clamp((p - left - 0.5) * sharpness + 0.5, 0.0, 1.0);
    float row = (line + 0.5) / 480.0;
    vec3 a = texture2D(glowed, vec2((clamp(left, 0.0, 639.0) + 0.5) / 640.0, row)).rgb;
    vec3 b = texture2D(glowed, vec2((clamp(left + 1.0, 0.0, 639.0) + 0.5) / 640.0, row)).rgb;
    vec3 q = a + (b - a) * w;
    vec3 s = q * (1.0 + depth * (1.0 - q) * phase);
    float column = mod(floor(at.x), 3.0);
    vec3 own = vec3(column < 0.5 ? 2.0 : -1.0, abs(column - 1.0) < 0.5 ? 2.0 : -1.0, column > 1.5 ? 2.0 : -1.0);
    gl_FragColor = vec4(clamp(s * (1.0 + mask * (1.0 - s) * own), 0.0, 1.0), 1.0);
}
)";

// The overlay, pixel for pixel over the window.
constexpr const char* overlay_source = R"(#version 120
uniform sampler2D overlay;
uniform vec2 size;
void main() {
    gl_FragColor = texture2D(overlay, vec2(gl_FragCoord.x, size.y - gl_FragCoord.y) / size);
}
)";

}  // namespace

// The OpenGL functions, looked up at run time, together with the programs and textures made
// through them.
struct CrtScreen::Gl {
    void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
    void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(APIENTRY* Clear)(GLbitfield);
    void(APIENTRY* Enable)(GLenum);
    void(APIENTRY* Disable)(GLenum);
    void(APIENTRY* BlendFunc)(GLenum, GLenum);
    void(APIENTRY* GenTextures)(GLsizei, GLuint*);
    void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*);
    void(APIENTRY* BindTexture)(GLenum, GLuint);
    void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
    void(APIENTRY* PixelStorei)(GLenum, GLint);
    void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void(APIENTRY* TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
    void(APIENTRY* DrawArrays)(GLenum, GLint, GLsizei);
    GLenum(APIENTRY* GetError)();
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLDELETESHADERPROC DeleteShader;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLUNIFORM1FPROC Uniform1f;
    PFNGLUNIFORM2FPROC Uniform2f;
    PFNGLUNIFORM4FPROC Uniform4f;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;

    // 0 means not made yet; the CrtScreen destructor relies on this after a set-up that stopped
    // halfway.
    GLuint look = 0;
    GLuint overlay = 0;
    GLuint glowed_texture = 0;
    GLuint overlay_texture = 0;
    // The size of the overlay texture's storage as last allocated; 0 x 0 makes the first overlay
    // allocate it.
    int overlay_width = 0;
    int overlay_height = 0;

    // Every function, or false with `why` naming the first missing.
    bool load(std::string& why) {
        bool all = true;
        // The cast takes its type from the pointer being filled, so the compiler cannot notice a
        // member declared with the wrong signature. Lookups go on after a miss, but `why` keeps
        // the first name.
        const auto get = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(SDL_GL_GetProcAddress(name));
            if (!function && all) {
                why = std::string("no ") + name;
                all = false;
            }
        };
        get(Viewport, "glViewport");
        get(ClearColor, "glClearColor");
        get(Clear, "glClear");
        get(Enable, "glEnable");
        get(Disable, "glDisable");
        get(BlendFunc, "glBlendFunc");
        get(GenTextures, "glGenTextures");
        get(DeleteTextures, "glDeleteTextures");
        get(BindTexture, "glBindTexture");
        get(TexParameteri, "glTexParameteri");
        get(PixelStorei, "glPixelStorei");
        get(TexImage2D, "glTexImage2D");
        get(TexSubImage2D, "glTexSubImage2D");
        get(DrawArrays, "glDrawArrays");
        get(GetError, "glGetError");
        get(CreateShader, "glCreateShader");
        get(ShaderSource, "glShaderSource");
        get(CompileShader, "glCompileShader");
        get(GetShaderiv, "glGetShaderiv");
        get(GetShaderInfoLog, "glGetShaderInfoLog");
        get(CreateProgram, "glCreateProgram");
        get(AttachShader, "glAttachShader");
        get(BindAttribLocation, "glBindAttribLocation");
        get(LinkProgram, "glLinkProgram");
        get(GetProgramiv, "glGetProgramiv");
        get(UseProgram, "glUseProgram");
        get(DeleteProgram, "glDeleteProgram");
        get(DeleteShader, "glDeleteShader");
        get(GetUniformLocation, "glGetUniformLocation");
        get(Uniform1i, "glUniform1i");
        get(Uniform1f, "glUniform1f");
        get(Uniform2f, "glUniform2f");
        get(Uniform4f, "glUniform4f");
        get(VertexAttribPointer, "glVertexAttribPointer");
        get(EnableVertexAttribArray, "glEnableVertexAttribArray");
        return all;
    }

    // Returns 0 on failure, with the shader deleted and the reason in `why`.
    GLuint compile(GLenum kind, const char* source, std::string& why) {
        const GLuint shader = CreateShader(kind);
        ShaderSource(shader, 1, &source, nullptr);
        CompileShader(shader);
        GLint done = 0;
        GetShaderiv(shader, GL_COMPILE_STATUS, &done);
        if (!done) {
            char log[512] = {};
            GetShaderInfoLog(shader, sizeof log, nullptr, log);
            why = std::string("the shader does not compile: ") + log;
            // Keeps the log's first line, so that the reason fits on one line; without a line
            // break the erased range is empty.
            why.erase(std::find(why.begin(), why.end(), '\n'), why.end());
            DeleteShader(shader);
            return 0;
        }
        return shader;
    }

    // Compiles the shared vertex shader anew for each program. On failure it returns 0 and deletes
    // what it had made.
    GLuint program(const char* fragment, std::string& why) {
        const GLuint vertex_shader = compile(GL_VERTEX_SHADER, vertex_source, why);
        const GLuint fragment_shader = vertex_shader ? compile(GL_FRAGMENT_SHADER, fragment, why) : 0;
        if (!fragment_shader) {
            if (vertex_shader) DeleteShader(vertex_shader);
            return 0;
        }
        const GLuint made = CreateProgram();
        AttachShader(made, vertex_shader);
        AttachShader(made, fragment_shader);
        // Has to come before linking, when such a binding takes effect; quad() feeds its corners
        // to index 0.
        BindAttribLocation(made, 0, "position");
        LinkProgram(made);
        // A shader deleted while attached is only marked, and goes away with its program, so these
        // names need not be kept.
        DeleteShader(vertex_shader);
        DeleteShader(fragment_shader);
        GLint linked = 0;
        GetProgramiv(made, GL_LINK_STATUS, &linked);
        if (!linked) {
            why = "the shader does not link";
            DeleteProgram(made);
            return 0;
        }
        return made;
    }

    // Returns with the new texture still bound, which setUp() needs for the allocation that
    // follows. Nearest filtering suits both shaders: the look blends neighbouring columns itself
    // and the overlay maps one texel to one pixel. It also matters that no mipmaps are made, as
    // the default minifying filter would then leave the texture incomplete.
    GLuint texture() {
        GLuint made = 0;
        GenTextures(1, &made);
        BindTexture(GL_TEXTURE_2D, made);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return made;
    }

    // A quad over the window's pixels [left, left + width) x [top, top + height).
    void quad(int window_width, int window_height, float left, float top, float width, float height) {
        // Window pixels count down from the top, clip space runs up from -1 to 1: in a window 960
        // high, top 0 becomes y 1 and top 480 becomes 0.
        const float x0 = 2 * left / window_width - 1;
        const float x1 = 2 * (left + width) / window_width - 1;
        const float y0 = 1 - 2 * top / window_height;
        const float y1 = 1 - 2 * (top + height) / window_height;
        // Top left, top right, bottom left, bottom right: in this order the strip's two triangles
        // fill the rectangle.
        const GLfloat corners[] = {x0, y0, x1, y0, x0, y1, x1, y1};
        // With no buffer object bound, the corners are read from this array during DrawArrays, so
        // it must live until that call.
        VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        EnableVertexAttribArray(0);
        DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
};

// Makes no OpenGL call: the context comes in setUp(), where a failure can be reported with a
// reason. Both buffers hold three values per pixel.
CrtScreen::CrtScreen(SDL_Window& window, Fit fit)
    : window_(window), fit_(fit), gl_(std::make_unique<Gl>()),
      rgb_(3 * crt_width * crt_height), glowed_(3 * crt_width * crt_height) {}

CrtScreen::~CrtScreen() {
    if (overlay_surface_) SDL_FreeSurface(overlay_surface_);
    // Programs and textures go before the context they live in. If load() failed, the names are
    // all 0 and no missing function is called.
    if (context_) {
        if (gl_->look) gl_->DeleteProgram(gl_->look);
        if (gl_->overlay) gl_->DeleteProgram(gl_->overlay);
        if (gl_->glowed_texture) gl_->DeleteTextures(1, &gl_->glowed_texture);
        if (gl_->overlay_texture) gl_->DeleteTextures(1, &gl_->overlay_texture);
        SDL_GL_DeleteContext(context_);
    }
}

std::unique_ptr<CrtScreen> CrtScreen::make(SDL_Window& window, Fit fit, std::string& why) {
    std::unique_ptr<CrtScreen> screen(new CrtScreen(window, fit));
    // On failure the unique_ptr destroys the half-made screen, which frees whatever setUp() had
    // got to.
    if (!screen->setUp(why)) return nullptr;
    return screen;
}

bool CrtScreen::setUp(std::string& why) {
    // SDL needs a window created for OpenGL here, and makes the new context current, which the
    // function lookup in load() depends on.
    context_ = SDL_GL_CreateContext(&window_);
    if (!context_) {
        why = SDL_GetError();
        return false;
    }
    // The host paces the frames itself.
    SDL_GL_SetSwapInterval(0);
    Gl& gl = *gl_;
    if (!gl.load(why)) return false;
    gl.look = gl.program(look_source, why);
    if (!gl.look) return false;
    gl.overlay = gl.program(overlay_source, why);
    if (!gl.overlay) return false;
    gl.glowed_texture = gl.texture();
    // The RGB rows lie end to end without padding, which alignment 1 states for any width.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Allocates the storage once; upload() later replaces ranges of rows in it.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, crt_width, crt_height, 0, GL_RGB, GL_UNSIGNED_BYTE, glowed_.data());
    gl.overlay_texture = gl.texture();
    // An error stays recorded until it is read, so this one check covers the OpenGL calls made
    // since the context was created.
    if (gl.GetError() != GL_NO_ERROR) {
        why = "OpenGL refused the picture's texture";
        return false;
    }
    return true;
}

// Converts the rows that differ from the last frame and sends one range that spans them all,
// including unchanged rows in between.
void CrtScreen::upload(const Frame& frame) {
    // A new palette recolours pixels whose attributes stay the same, so it forces every row. On
    // the first call the test of uploaded_ comes first and keeps the still unset shown_palette_
    // from being read.
    const bool new_palette = !uploaded_ || !std::equal(frame.palette, frame.palette + 16, shown_palette_.begin());
    shown_.resize(crt_width * crt_height);
    int first = crt_height;
    int end = 0;
    for (int y = 0; y < crt_height; ++y) {
        const std::uint8_t* row = frame.attributes + y * crt_width;
        if (!new_palette && std::memcmp(row, shown_.data() + y * crt_width, crt_width) == 0) continue;
        std::uint8_t* to = rgb_.data() + y * 3 * crt_width;
        for (int x = 0; x < crt_width; ++x) {
            // The low four bits pick one of 16 entries, which hold red in bits 0 to 5, green in 8
            // to 13 and blue in 16 to 21.
            const std::uint32_t value = frame.palette[row[x] & 15];
            to[3 * x] = eightBitChannel(value & 0x3F);
            to[3 * x + 1] = eightBitChannel((value >> 8) & 0x3F);
            to[3 * x + 2] = eightBitChannel((value >> 16) & 0x3F);
        }
        std::memcpy(shown_.data() + y * crt_width, row, crt_width);
        first = std::min(first, y);
        end = y + 1;
    }
    shown_palette_.assign(frame.palette, frame.palette + 16);
    uploaded_ = true;
    // No row differed, so first is still crt_height and end 0. drawn_ keeps its value, which lets
    // present() skip the drawing.
    if (first >= end) return;
    // The glow reaches two rows either side.
    first = std::max(first - 2, 0);
    // The range is half open: with rows 10 to 20 changed, first goes from 10 to 8 and end from 21
    // to 23, both held within the picture.
    end = std::min(end + 2, crt_height);
    mixCrtGlow(rgb_.data(), glowed_.data(), first, end);
    gl_->BindTexture(GL_TEXTURE_2D, gl_->glowed_texture);
    gl_->TexSubImage2D(GL_TEXTURE_2D, 0, 0, first, crt_width, end - first, GL_RGB, GL_UNSIGNED_BYTE,
                       glowed_.data() + first * 3 * crt_width);
    // The texture is now newer than the window, so present() has to draw.
    drawn_ = false;
}

void CrtScreen::present(const Frame& frame, const std::function<void(SDL_Surface&)>* overlay) {
    upload(frame);
    // An overlay that has just gone needs one more draw to wipe it, hence overlay_drawn_. With an
    // overlay each call draws, since what the callback paints may have changed.
    if (drawn_ && !overlay && !overlay_drawn_) return;
    Gl& gl = *gl_;
    int width = 0;
    int height = 0;
    // Asked for in pixels, which can outnumber the window's own units on high-density displays.
    SDL_GL_GetDrawableSize(&window_, &width, &height);
    // drawn_ is left alone, so a picture still due is drawn once the window has an area.
    if (width <= 0 || height <= 0) return;
    gl.Viewport(0, 0, width, height);
    gl.ClearColor(0, 0, 0, 1);
    // The back buffer's content is undefined after a swap, so all of it is cleared; this also
    // blackens the borders around the picture.
    gl.Clear(GL_COLOR_BUFFER_BIT);

    const PictureRect picture = fitPicture(width, height, fit_);
    // Also keeps the division by picture.height below from meeting zero.
    if (picture.width > 0 && picture.height > 0) {
        gl.UseProgram(gl.look);
        gl.BindTexture(GL_TEXTURE_2D, gl.glowed_texture);
        // Texture unit 0 is the default and no other is selected, so each sampler reads the
        // texture bound last.
        gl.Uniform1i(gl.GetUniformLocation(gl.look, "glowed"), 0);
        // The shader maps output pixels to picture lines with this: in a picture 960 high, the
        // pixel centre at 100.5 gives v = 50.25, a quarter into scanline 50, where the brightness
        // swing is 0.
        gl.Uniform4f(gl.GetUniformLocation(gl.look, "rect"), static_cast<float>(picture.x),
                     static_cast<float>(picture.y), static_cast<float>(picture.width),
                     static_cast<float>(picture.height));
        // gl_FragCoord counts rows from the bottom and rect from the top; the height converts one
        // to the other.
        gl.Uniform1f(gl.GetUniformLocation(gl.look, "window_height"), static_cast<float>(height));
        // One output pixel spans 480 / height of a scanline, and averaging a cosine over that span
        // scales it by sin(a) / a, with a being pi times the span. At height 960, a is pi / 2 and
        // 0.64 of the swing remains; at 480, a is pi and the scanlines fade to nothing, as one
        // pixel covers a whole one.
        const double half_turn = std::numbers::pi * crt_height / picture.height;
        gl.Uniform1f(gl.GetUniformLocation(gl.look, "footprint"), static_cast<float>(std::sin(half_turn) / half_turn));
        gl.quad(width, height, static_cast<float>(picture.x), static_cast<float>(picture.y),
                static_cast<float>(picture.width), static_cast<float>(picture.height));
    }

    overlay_drawn_ = overlay != nullptr;
    if (overlay) {
        // The surface is kept between calls and remade when the window's size changes. If that
        // fails, the picture is shown without its overlay.
        if (!overlay_surface_ || overlay_surface_->w != width || overlay_surface_->h != height) {
            if (overlay_surface_) SDL_FreeSurface(overlay_surface_);
            overlay_surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        }
        if (overlay_surface_) {
            // Clears to full transparency, so the picture shows wherever the callback paints
            // nothing.
            SDL_FillRect(overlay_surface_, nullptr, 0);
            (*overlay)(*overlay_surface_);
            gl.BindTexture(GL_TEXTURE_2D, gl.overlay_texture);
            // SDL may pad its rows. OpenGL wants the row length in pixels, so the pitch in bytes
            // is divided by the 4 bytes of a pixel.
            gl.PixelStorei(GL_UNPACK_ROW_LENGTH, overlay_surface_->pitch / 4);
            if (gl.overlay_width != width || gl.overlay_height != height) {
                // On a little-endian machine ARGB8888 lies in memory as blue, green, red, alpha,
                // which is what GL_BGRA with unsigned bytes reads.
                gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                              overlay_surface_->pixels);
                gl.overlay_width = width;
                gl.overlay_height = height;
            } else {
                gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE,
                                 overlay_surface_->pixels);
            }
            // Back to tightly packed rows, or the next upload() would step through glowed_ by the
            // surface's row length.
            gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            gl.UseProgram(gl.overlay);
            gl.Uniform1i(gl.GetUniformLocation(gl.overlay, "overlay"), 0);
            gl.Uniform2f(gl.GetUniformLocation(gl.overlay, "size"), static_cast<float>(width),
                         static_cast<float>(height));
            gl.Enable(GL_BLEND);
            // The colour is weighted by alpha here, so the callback's pixels should not be
            // premultiplied: alpha 128 gives about half overlay and half picture.
            gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            gl.quad(width, height, 0, 0, static_cast<float>(width), static_cast<float>(height));
            gl.Disable(GL_BLEND);
        }
    }
    SDL_GL_SwapWindow(&window_);
    drawn_ = true;
}

}  // namespace dv
