// The finale: a rain of grey and black dashes until a key, the credit on "?", a
// dot in the middle, the closing title, and the cleared screen the show ends on.
#include <string_view>

#include "finale/finale.h"
#include "platform/numbers.h"
#include "run/key_poll.h"

namespace dv {

namespace {
constexpr std::string_view closing_title = "Trecia dalis is ciklo \"Dangavilkiai\"";
}

void runFinale(Run& run) {
    run.machine.clearScreen();
    runFinaleRain(run);
}

void runFinaleRain(Run& run) {
    Machine& m = run.machine;
    // One key poll per dash and no pacing. Half the dashes are black and erase parts
    // of earlier ones, so the picture never fills up. A key left waiting since the
    // saucer scene's last poll ends the rain after its first dash.
    do {
        run.atResumePoint(ResumePoint::RainPass);
        const Extended u = m.randomUnit();
        const Extended uPrime = m.randomUnit();
        // u is drawn before uPrime. 0 when uPrime is below one half; otherwise u + 7, which the
        // display rounds to 7 or 8.
        run.dashColour = (u + 7) * floorOf(2 * uPrime);
        run.dashX = 580 * ext(m.randomUnit());
        run.dashY = 480 * ext(m.randomUnit());
        m.fillBox(run.dashX, run.dashY, ext(run.dashX) + 50, ext(run.dashY) + 1, run.dashColour);
    } while (!pollKey(run));

    m.clearScreen();
    // lastKey keeps the key that ended the rain.
    if (run.lastKey == "?") showCredit(run);
    m.plotPoint(320, 240, 10);
    m.pauseSeconds(2);
    m.setTextPosition(28, 20);
    m.setTextColour(8);
    m.printText(closing_title, true);
    m.pauseSeconds(3);
    m.clearScreen();
}

}  // namespace dv
