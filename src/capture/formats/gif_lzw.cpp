#include "capture/formats/gif_lzw.h"

#include <algorithm>

namespace dv {

GifLzw::GifLzw(int code_size, std::uint8_t run_index)
    : code_size_(code_size),
      clear_code_(1 << code_size),
      run_index_(run_index),
      children_(static_cast<std::size_t>(max_codes) << code_size, 0) {}

void GifLzw::reset() {
    for (const std::uint32_t slot : used_slots_) children_[slot] = 0;
    used_slots_.clear();
    next_code_ = clear_code_ + 2;
    width_ = code_size_ + 1;
    run_codes_[1] = run_index_;
    longest_run_ = 1;
}

void GifLzw::emit(int code) {
    bits_ |= static_cast<std::uint32_t>(code) << bit_count_;
    bit_count_ += width_;
    while (bit_count_ >= 8) {
        out_.push_back(static_cast<std::uint8_t>(bits_));
        bits_ >>= 8;
        bit_count_ -= 8;
        if (out_.size() - block_start_ == 256) endBlock();
    }
    // The decoder widens its codes once its table reaches the next power of two.
    if (next_code_ >= (1 << width_) && width_ < 12) ++width_;
}

void GifLzw::endBlock() {
    out_[block_start_] = static_cast<std::uint8_t>(out_.size() - block_start_ - 1);
    block_start_ = out_.size();
    out_.push_back(0);  // the next block's length, set when it ends
}

const std::vector<std::uint8_t>& GifLzw::encode(std::span<const std::uint8_t> pixels) {
    out_.assign(1, 0);
    block_start_ = 0;
    bits_ = 0;
    bit_count_ = 0;
    reset();
    emit(clear_code_);
    if (!pixels.empty()) {
        const std::uint8_t* at = pixels.data();
        const std::uint8_t* const end = at + pixels.size();
        int current = *at;
        int current_run = *at == run_index_ ? 1 : 0;  // its length when the string is all run_index
        ++at;
        while (at < end) {
            const std::uint8_t index = *at;
            if (index == run_index_ && current_run > 0 && current_run < longest_run_) {
                // Every longer run up to longest_run_ is in the table: take as
                // many of the pixels ahead as the run and the table allow.
                const std::uint8_t* stop = at + std::min<std::ptrdiff_t>(end - at, longest_run_ - current_run);
                const std::uint8_t* run_end = at;
                while (run_end < stop && *run_end == run_index_) ++run_end;
                current_run += static_cast<int>(run_end - at);
                current = run_codes_[current_run];
                at = run_end;
                continue;
            }
            const std::uint32_t slot = (static_cast<std::uint32_t>(current) << code_size_) | index;
            if (children_[slot] != 0) {
                current = children_[slot];
                current_run = 0;
                ++at;
                continue;
            }
            emit(current);
            if (next_code_ == max_codes - 1) {
                emit(clear_code_);
                reset();
            } else {
                if (index == run_index_ && current_run == longest_run_) run_codes_[++longest_run_] = next_code_;
                children_[slot] = static_cast<std::uint16_t>(next_code_++);
                used_slots_.push_back(slot);
            }
            current = index;
            current_run = index == run_index_ ? 1 : 0;
            ++at;
        }
        emit(current);
    }
    emit(clear_code_ + 1);
    if (bit_count_ > 0) {
        // The last byte, padded with zero bits.
        out_.push_back(static_cast<std::uint8_t>(bits_));
        if (out_.size() - block_start_ == 256) endBlock();
    }
    if (out_.size() - block_start_ > 1) {
        out_[block_start_] = static_cast<std::uint8_t>(out_.size() - block_start_ - 1);
    } else {
        out_.pop_back();  // no bytes after the last full block
    }
    return out_;
}

}  // namespace dv
