// The show's sine and cosine of a single keep results by argument: whatever
// came before, each is exactly the library's extended sine and cosine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/numbers.h"

namespace {

using dv::ext;

TEST(SineAndCosine, EqualTheExtendedLibraryResultsWhateverWasAskedBefore) {
    std::vector<float> angles = {0.0f, -0.0f, 0.3f, 3.3f, 6.0000010f, -1e-30f, 1e30f,
                                 std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    // Many more angles than the table has entries, so that they share entries.
    for (float a = 0; a < 40; a = ext(a) + ext(0.01f)) angles.push_back(a);
    // Equal values of the same sign, or both not a number.
    const auto same = [](long double x, long double y) {
        return std::isnan(x) ? std::isnan(y) : x == y && std::signbit(x) == std::signbit(y);
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const float a : angles) {
            ASSERT_TRUE(same(dv::sineOf(a), std::sin(ext(a)))) << a;
            ASSERT_TRUE(same(dv::cosineOf(a), std::cos(ext(a)))) << a;
        }
    }
}

}  // namespace
