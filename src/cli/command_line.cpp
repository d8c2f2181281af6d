#include "cli/command_line.h"

#include <cstdio>

#include "cli/options.h"
#include "cli/replay_command.h"
#include "hosts/headless/headless_host.h"
#include "hosts/sdl/window_host.h"

namespace dv {

int runCommandLine(const std::vector<std::string>& args) {
    Options options;
    try {
        options = parseOptions(args);
    } catch (const OptionError& error) {
        std::fprintf(stderr, "dangavilkiai: %s (see dangavilkiai --help)\n", error.what());
        return 2;
    }
    switch (options.mode) {
        case Options::Mode::Help: std::fputs(helpText().c_str(), stdout); return 0;
        case Options::Mode::Version: std::printf("dangavilkiai %s\n", DV_VERSION); return 0;
        case Options::Mode::Window: return runInWindow(options);
        case Options::Mode::Headless: return runHeadless(options);
        case Options::Mode::Replay: return runReplay(options);
    }
    return 2;
}

}  // namespace dv
