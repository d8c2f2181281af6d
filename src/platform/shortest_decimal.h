#pragma once
// Numbers as traces and replay scripts write them: the shortest decimal that reads
// back to the same single (or, for a time in seconds, the same double), as
// std::to_chars writes it, and faster for the values a trace holds most.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace dv {

// Writers straight into a line being made: each writes at `at`, which must have
// room for the most it can take, and returns where it ended. They may scribble on
// that room past the end they return.
inline constexpr std::size_t number_room = 32;   // writeNumber, writeWhole
inline constexpr std::size_t seconds_room = 32;  // writeSeconds
char* writeNumber(char* at, float value);
char* writeWhole(char* at, std::int32_t value);
char* writeSeconds(char* at, std::int64_t time_ns);  // a trace line's time

// writeNumber with a memory of the texts of recent singles, which a trace
// repeats often (a coordinate, a scale).
class NumberWriter {
public:
    char* write(char* at, float value);

private:
    static constexpr int recent_bits = 8;
    struct Text {
        std::uint32_t bits = 0;  // of the magnitude; 0, a whole number, is never kept
        std::uint32_t size = 0;
        char text[16] = {};
    };
    std::array<Text, std::size_t{1} << recent_bits> recent_{};
};

// The same appended to a string.
void appendNumber(std::string& out, float value);
void appendSeconds(std::string& out, std::int64_t time_ns);

}  // namespace dv
