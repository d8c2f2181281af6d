// Whole-number conversions where the show's arithmetic could reach them: a value
// outside the signed 16-bit range (or not a number) stops the show with
// "Overflow", never with undefined behaviour, and values just inside convert.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "platform/fault.h"
#include "platform/machine.h"
#include "platform/numbers.h"
#include "support/test_host.h"

namespace {

using dv::Machine;

// Each call gets a new host and machine, so a fault in one cannot affect the next. The result is
// the fault's message or "ok"; an exception of another type is not caught here and fails the test.
std::string outcomeOf(const std::function<void(Machine&)>& call) {
    dv::test::ScriptedHost host;
    Machine machine(host, dv::MachineConfig{});
    // Stands outside the try, so a fault in the preparation is not mistaken for the outcome of the
    // call.
    machine.setDisplayMode();
    try {
        call(machine);
    } catch (const dv::PlatformFault& fault) {
        return fault.message();
    }
    return "ok";
}

TEST(WholeNumbers, ConvertTiesToEvenWithinSixteenBits) {
    struct Case {
        dv::Extended value;
        int expected;
    };
    // Ties go to the even neighbour: 2.5 to 2, but 3.5 to 4. -32768.5 lies outside the range, yet
    // it converts because its even neighbour, -32768, is the lowest value allowed.
    for (const Case& c : {Case{2.5L, 2}, Case{3.5L, 4}, Case{-2.5L, -2}, Case{-32768.5L, -32768},
                          Case{32767.49L, 32767}, Case{-0.5L, 0}}) {
        EXPECT_EQ(dv::toWhole(c.value), c.expected) << static_cast<double>(c.value);
    }
}

TEST(WholeNumbers, OutsideSixteenBitsOrNotANumberIsOverflow) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first two are the nearest misses: 32767.5 is a tie whose even neighbour is 32768, one
    // too many, and -32768.51 rounds to -32769. The range is thus judged on the rounded value.
    for (const dv::Extended value : {dv::Extended(32767.5L), dv::Extended(-32768.51L),
                                     dv::Extended(1e30L), dv::Extended(inf), dv::Extended(-inf),
                                     dv::Extended(nan)}) {
        // Only the type of the fault is checked here; the next test checks its text.
        EXPECT_THROW(dv::toWhole(value), dv::PlatformFault) << static_cast<double>(value);
    }
}

TEST(WholeNumbers, EveryOperationStopsWithOverflowOnAnOutOfRangeArgument) {
    // An ordinary finite float, but far beyond 16 bits.
    const float huge = 1e30f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(Machine&)> call;
        const char* expected;
    };
    // The "ok" rows keep the limits from being too strict: radius 32767 passes where 32768 stops,
    // and the point -32768.5, 32767.4 rounds to -32768, 32767, the outermost values on either
    // side.
    const Case cases[] = {
        {"point x 40000", [](Machine& m) { m.plotPoint(40000, 1, 15); }, "Overflow"},
        {"point y NaN", [&](Machine& m) { m.plotPoint(1, nan, 15); }, "Overflow"},
        {"point colour huge", [&](Machine& m) { m.plotPoint(1, 1, huge); }, "Overflow"},
        {"line end huge", [&](Machine& m) { m.drawLine(0, 0, huge, 5, 3); }, "Overflow"},
        {"box corner -1e20", [](Machine& m) { m.fillBox(0, 0, -1e20f, 5, 3); }, "Overflow"},
        {"radius 32768", [](Machine& m) { m.drawEllipse(1, 1, 32768, 15); }, "Overflow"},
        {"radius 32767", [](Machine& m) { m.drawEllipse(1, 1, 32767, 15); }, "ok"},
        {"fill seed huge", [&](Machine& m) { m.floodFill(huge, 0, 3); }, "Overflow"},
        {"text row huge", [&](Machine& m) { m.setTextPosition(huge, 1); }, "Overflow"},
        {"text colour NaN", [&](Machine& m) { m.setTextColour(nan); }, "Overflow"},
        {"palette attribute huge", [&](Machine& m) { m.setPaletteEntry(huge, 5); }, "Overflow"},
        {"tone frequency huge", [&](Machine& m) { m.playTone(huge, 1); }, "Overflow"},
        {"pause huge", [&](Machine& m) { m.pauseSeconds(huge); }, "Overflow"},
        {"point just inside", [](Machine& m) { m.plotPoint(-32768.5f, 32767.4f, 15); }, "ok"},
    };
    for (const Case& c : cases) {
        // outcomeOf returns a std::string, so the texts are compared and not the pointers.
        EXPECT_EQ(outcomeOf(c.call), c.expected) << c.what;
    }
}

}  // namespace
