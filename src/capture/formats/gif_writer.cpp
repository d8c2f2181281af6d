/*
 * Turns pictures of 16-colour attributes into a looping GIF. write() puts out the header with the
 * first picture, compares each later one with canvas_, and passes the rectangle that differs to
 * writeImage(), which has lzw_ compress it and hands the codes to giflib. giflib's bytes come back
 * through output() into buffer_, and flush() moves them to fd_. whole_bytes_ marks the end of the
 * last complete picture; a failed check() cuts the file back to it before throwing. After close()
 * or a throw, write() must not be called again.
 */
#include "capture/formats/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "capture/capture.h"
#include "capture/formats/video_palette.h"

namespace dv {

namespace {

constexpr int width = Display::width;
constexpr int height = Display::height;
// The 16 attributes, then one index for "unchanged"; colour maps come in powers
// of two, so the map has 32 entries.
constexpr int transparent_index = 16;
constexpr int map_size = 32;
constexpr int code_size = 5;  // the bits of a map of map_size
constexpr int colour_resolution_bits = 6;  // what the VGA's channels had
// GIF delays are 16-bit; longer pictures are carried on by tiny transparent
// images in steps that leave no remainder shorter than the shortest delay.
constexpr std::int64_t longest_delay_cs = 65535;
// For example, 65536 becomes 60000 and 5536, where a first step of 65535 would leave a delay of 1.
constexpr std::int64_t carry_step_cs = 60000;
constexpr std::size_t flush_bytes = 1 << 16;

// giflib allocates the map, so it has to go back through giflib's own function rather than delete.
struct FreeMap {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// Entries 16 to 31 stay black. GifMakeMapObject copies the colours, so the local array may go out
// of scope.
std::unique_ptr<ColorMapObject, FreeMap> colourMapOf(const Display::Palette& palette) {
    std::array<GifColorType, map_size> colours{};
    for (int a = 0; a < 16; ++a) {
        const Rgb rgb = rgbOf(palette[a]);
        colours[a] = {rgb.red, rgb.green, rgb.blue};
    }
    return std::unique_ptr<ColorMapObject, FreeMap>(GifMakeMapObject(map_size, colours.data()));
}

// Starts inside out, so that the first changed row sets every side through min and max; until then
// right < left means empty.
struct Rectangle {
    int left = width;
    int top = height;
    int right = -1;  // inclusive
    int bottom = -1;
    bool empty() const { return right < left; }
};

}  // namespace

// The members are initialised in the order the class declares them: file_ needs path_, and fd_
// needs file_.
GifWriter::GifWriter(std::string path)
    : path_(std::move(path)), file_(path_), fd_(file_.fd()), lzw_(code_size, transparent_index) {
    int error = 0;
    gif_ = EGifOpen(this, &GifWriter::output, &error);
    if (gif_ == nullptr) throw RecordError(path_ + ": cannot start the GIF: " + GifErrorString(error));
    // A data sub-block with its length byte is at most 256 bytes, so one that crosses the flush
    // threshold still fits without reallocating.
    buffer_.reserve(flush_bytes + 256);
}

// A gif_ still set means close() never ran: closing it here adds the trailer to buffer_, which is
// then flushed. After a failure or a finished close(), fd_ is -1 and the file is left alone.
GifWriter::~GifWriter() {
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
    if (fd_ >= 0) {
        flush();
        file_.keepWritten();
    }
}

// Called by giflib for each piece it writes. Any count other than `length` tells it the write
// failed, so once write_errno_ is set it gets 0.
int GifWriter::output(GifFileType* gif, const std::uint8_t* bytes, int length) {
    auto* self = static_cast<GifWriter*>(gif->UserData);
    if (self->write_errno_ != 0) return 0;
    self->buffer_.insert(self->buffer_.end(), bytes, bytes + length);
    if (self->buffer_.size() >= flush_bytes && !self->flush()) return 0;
    return length;
}

// Repeats short and interrupted writes until the buffer is empty. On an error, only the bytes that
// were written are counted and removed. write_errno_ is never reset, so every later call returns
// false too.
bool GifWriter::flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            write_errno_ = errno;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    flushed_bytes_ += done;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(done));
    return write_errno_ == 0;
}

// A system error explains more than giflib's own code, which would only say that a write failed,
// so it goes first. gif_ is null when close() fails.
void GifWriter::fail(const char* what) {
    const std::string reason = write_errno_ != 0 ? std::strerror(write_errno_)
                               : gif_ != nullptr ? GifErrorString(gif_->Error)
                                                 : "unknown error";
    endAtLastPicture();
    throw RecordError(path_ + ": " + what + ": " + reason);
}

// Works once: fd_ becomes -1, which also keeps the destructor from flushing more bytes after the
// trailer.
void GifWriter::endAtLastPicture() {
    if (fd_ < 0) return;
    buffer_.clear();
    // Cutting the partial picture off frees the room the trailer needs; before
    // the first whole picture there is no GIF to end.
    static const std::uint8_t trailer = ';';
    if (::ftruncate(fd_, static_cast<off_t>(whole_bytes_)) == 0 && whole_bytes_ > 0) {
        [[maybe_unused]] const ssize_t ignored = ::pwrite(fd_, &trailer, 1, static_cast<off_t>(whole_bytes_));
    }
    file_.keepWritten();
    fd_ = -1;
}

void GifWriter::writeHeader(const Display::Palette& palette) {
    global_palette_ = palette;
    // Extensions need GIF89a, and the version is written along with the screen descriptor, so it
    // has to be chosen first.
    EGifSetGifVersion(gif_, true);
    const auto map = colourMapOf(palette);
    check(EGifPutScreenDesc(gif_, width, height, colour_resolution_bits, 0, map.get()) == GIF_OK,
          "cannot write the recording");
    // The application extension that makes players loop the animation.
    static const char application[] = "NETSCAPE2.0";
    // A sub-block number of 1, then the repeat count as two bytes, low byte first; 0 means without
    // end.
    static const std::uint8_t loop_forever[3] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
              EGifPutExtensionBlock(gif_, 11, application) == GIF_OK &&
              EGifPutExtensionBlock(gif_, 3, loop_forever) == GIF_OK &&
              EGifPutExtensionTrailer(gif_) == GIF_OK,
          "cannot write the recording");
    header_written_ = true;
}

// `delay_cs` must fit 16 bits; write() splits longer ones. The control extension applies to the
// image after it, so it goes out first. Leaving the old picture in place is what lets transparent
// pixels show it.
void GifWriter::writeImage(int left, int top, int image_width, int image_height,
                           const std::uint8_t* pixels, const Display::Palette& palette,
                           bool transparent, std::int64_t delay_cs) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(delay_cs);
    control.TransparentColor = transparent ? transparent_index : NO_TRANSPARENT_COLOR;
    GifByteType extension[4] = {};
    EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK,
          "cannot write the recording");

    // Omitting a map equal to the global one saves 96 bytes per image (32 entries of 3 bytes).
    const auto local_map = palette == global_palette_ ? nullptr : colourMapOf(palette);
    // giflib keeps a copy of the last image's local colour map and forgets it
    // without freeing it when an image without one follows.
    if (!local_map && gif_->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    check(EGifPutImageDesc(gif_, left, top, image_width, image_height, false, local_map.get()) == GIF_OK,
          "cannot write the recording");
    // giflib writes the code size; the codes are ours (gif_lzw.h), handed over
    // a sub-block at a time.
    const std::vector<std::uint8_t>& blocks =
        lzw_.encode({pixels, static_cast<std::size_t>(image_width) * image_height});
    // Each sub-block is a length byte and that many bytes, so a full one of 255 moves `at` on by
    // 256.
    for (std::size_t at = 0; at < blocks.size(); at += blocks[at] + 1u) {
        check((at == 0 ? EGifPutCode(gif_, code_size, &blocks[at]) : EGifPutCodeNext(gif_, &blocks[at])) ==
                  GIF_OK,
              "cannot write the recording");
    }
    // The null block writes the empty sub-block that ends the image data.
    check(EGifPutCodeNext(gif_, nullptr) == GIF_OK, "cannot write the recording");
}

void GifWriter::write(const GifPicture& picture, std::int64_t delay_cs) {
    const std::int64_t first_delay_cs = delay_cs > longest_delay_cs ? carry_step_cs : delay_cs;
    if (!header_written_) {
        writeHeader(picture.palette);
        writeImage(0, 0, width, height, picture.attributes.data(), picture.palette, false,
                   first_delay_cs);
    } else {
        // Which colour pairs look the same: with one palette, equal attributes;
        // across a palette change, equal colours.
        std::array<std::array<bool, 16>, 16> same{};
        for (int a = 0; a < 16; ++a) {
            for (int b = 0; b < 16; ++b) {
                same[a][b] = picture.palette == canvas_.palette
                                 ? a == b
                                 : rgbOf(canvas_.palette[a]) == rgbOf(picture.palette[b]);
            }
        }
        Rectangle changed;
        // Under one palette, attributes 3 and 5 count as different even if their colours are
        // equal.
        const bool one_palette = picture.palette == canvas_.palette;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* before = canvas_.attributes.data() + y * width;
            const std::uint8_t* after = picture.attributes.data() + y * width;
            // Equal bytes prove equal looks only under one palette; after a palette change every
            // row is checked by colour.
            if (one_palette && std::memcmp(before, after, width) == 0) continue;
            int first = 0;
            while (first < width && same[before[first] & 15][after[first] & 15]) ++first;
            // This must come before the scan from the right, which has no bound of its own and
            // stops only at a differing pixel.
            if (first == width) continue;
            int last = width - 1;
            while (same[before[last] & 15][after[last] & 15]) --last;
            changed.left = std::min(changed.left, first);
            changed.right = std::max(changed.right, last);
            changed.top = std::min(changed.top, y);
            changed.bottom = y;
        }
        if (changed.empty()) {
            // Nothing looks different: one transparent pixel carries the delay.
            const std::uint8_t nothing = transparent_index;
            // Passing the global palette avoids a local map, even if the picture's palette
            // changed.
            writeImage(0, 0, 1, 1, &nothing, global_palette_, true, first_delay_cs);
        } else {
            const int w = changed.right - changed.left + 1;
            const int h = changed.bottom - changed.top + 1;
            changed_.resize(static_cast<std::size_t>(w) * h);
            for (int y = 0; y < h; ++y) {
                const int offset = (changed.top + y) * width + changed.left;
                const std::uint8_t* before = canvas_.attributes.data() + offset;
                const std::uint8_t* after = picture.attributes.data() + offset;
                std::uint8_t* out = changed_.data() + static_cast<std::ptrdiff_t>(y) * w;
                // Gives what the table would, without a lookup for each pixel.
                if (one_palette) {
                    for (int x = 0; x < w; ++x) {
                        const std::uint8_t a = before[x] & 15;
                        const std::uint8_t b = after[x] & 15;
                        out[x] = a == b ? transparent_index : b;
                    }
                } else {
                    for (int x = 0; x < w; ++x) {
                        out[x] = same[before[x] & 15][after[x] & 15] ? transparent_index
                                                                     : static_cast<std::uint8_t>(after[x] & 15);
                    }
                }
            }
            writeImage(changed.left, changed.top, w, h, changed_.data(), picture.palette, true,
                       first_delay_cs);
        }
    }
    // Unchanged pixels were drawn through an earlier palette, but their colours match the new one,
    // so the whole picture can stand for what is shown.
    canvas_ = picture;
    // A delay of 130000 gives 60000 with the picture, then 60000 and 10000 here.
    for (std::int64_t rest_cs = delay_cs - first_delay_cs; rest_cs > 0;) {
        const std::int64_t step_cs = rest_cs > longest_delay_cs ? carry_step_cs : rest_cs;
        const std::uint8_t nothing = transparent_index;
        writeImage(0, 0, 1, 1, &nothing, global_palette_, true, step_cs);
        rest_cs -= step_cs;
    }
    check(flush(), "cannot write the recording");
    // Only now is buffer_ empty, so flushed_bytes_ falls exactly between two pictures, with the
    // carried delays included.
    whole_bytes_ = flushed_bytes_;
}

// gif_ is cleared first so that the destructor cannot close it again, and fd_ before commit() so
// that it leaves the finished file alone.
void GifWriter::close() {
    GifFileType* gif = gif_;
    gif_ = nullptr;
    // The trailer goes through output(); a failure to write it shows in write_errno_.
    EGifCloseFile(gif, nullptr);
    if (!flush()) fail("cannot finish the recording");
    fd_ = -1;
    file_.commit();
}

}  // namespace dv
