#include <cmath>
#include <string_view>

#include "platform/numbers.h"
#include "run/key_poll.h"

namespace dv {

namespace {
constexpr std::string_view credit_text = "Sia programa parase Vardenaitiskis";
}

bool pollKey(Run& run) {
    run.lastKey = run.machine.readKey();
    return !run.lastKey.empty();
}

void showCredit(Run& run) {
    Machine& m = run.machine;
    m.setTextPosition(1, 1);
    m.setTextColour(4);
    m.printText(credit_text, true);
    const float start = m.clockSeconds();
    // The key test comes first in every pass; the key that ends the wait is dropped.
    // The absolute difference also ends the wait when the clock falls back at midnight.
    while (m.readKey().empty()) {
        if (std::fabs(ext(m.clockSeconds()) - ext(start)) > 3) break;
    }
    m.setTextPosition(1, 1);
    // The foreground attribute stays 0 afterwards: the light burst's rays inherit it.
    m.setTextColour(0);
    m.printText(credit_text, true);
}

}  // namespace dv
