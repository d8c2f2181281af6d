#pragma once
// The platform's way of stopping the show: a fault ("Illegal function call",
// "Overflow", ...) or Ctrl+Break unwinds to the show's entry, which shows the stop
// screen. Nothing else in the show uses exceptions.
#include <exception>
#include <string>
#include <string_view>

namespace dv {

namespace fault {
inline constexpr std::string_view illegal_function_call = "Illegal function call";
inline constexpr std::string_view overflow = "Overflow";
inline constexpr std::string_view division_by_zero = "Division by zero";
inline constexpr std::string_view subscript_out_of_range = "Subscript out of range";
inline constexpr std::string_view break_message = "*Break*";
}  // namespace fault

class PlatformFault : public std::exception {
public:
    enum class Kind { Fault, Break };

    explicit PlatformFault(std::string_view message, Kind kind = Kind::Fault)
        : message_(message), kind_(kind) {}

    const std::string& message() const noexcept { return message_; }
    Kind kind() const noexcept { return kind_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    Kind kind_ = Kind::Fault;
};

}  // namespace dv
