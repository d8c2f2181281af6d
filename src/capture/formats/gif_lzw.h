#pragma once
// The LZW coding of a GIF image's pixels, made for pictures that are mostly one
// index (the transparent "unchanged" of a picture's changed rectangle): runs of
// that index are taken as far as the code table allows in one step, where a
// general encoder hashes every pixel. The codes are those any greedy GIF
// encoder writes, and any GIF decoder reads them.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace dv {

class GifLzw {
public:
    // `code_size` is the GIF's minimum code size (the colour map's bits, 2 or more);
    // `run_index` the index whose runs are taken in one step.
    GifLzw(int code_size, std::uint8_t run_index);

    // The codes for `pixels` (each below 2^code_size) as GIF data sub-blocks:
    // each a length byte (1-255) and that many bytes, without the code-size byte
    // before them and the empty block after them.
    const std::vector<std::uint8_t>& encode(std::span<const std::uint8_t> pixels);

private:
    static constexpr int max_codes = 4096;

    void reset();
    void emit(int code);
    void endBlock();

    int code_size_ = 0;
    int clear_code_ = 0;
    std::uint8_t run_index_ = 0;
    std::vector<std::uint16_t> children_;     // code * 2^code_size + index -> code, 0: none
    std::vector<std::uint32_t> used_slots_;   // the children_ entries set since the last reset
    std::array<std::uint16_t, max_codes + 1> run_codes_{};  // length -> code of that many run_index
    int longest_run_ = 1;
    int next_code_ = 0;
    int width_ = 0;
    std::uint32_t bits_ = 0;
    int bit_count_ = 0;
    std::size_t block_start_ = 0;
    std::vector<std::uint8_t> out_;
};

}  // namespace dv
