/*
 * Runs the program from its arguments to its exit status. The config file is read first and handed
 * with the arguments to parseOptions; the resulting mode then picks the help, the version, the
 * window, a headless run or a replay. Bad options end with status 2 before anything runs.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "capture/capture.h"
#include "cli/config_file.h"
#include "cli/error_line.h"
#include "cli/options.h"
#include "cli/replay_command.h"
#include "cli/runs.h"
#include "cli/window_module.h"
#include "modules/module_loader.h"

namespace dv {

namespace {

// `dangavilkiai` alone where no window can open: the show on the built-in key
// timeline, recorded to the next numbered video in the output folder.
int recordInsteadOfWindow(const Options& options, const std::string& why) {
    std::string path;
    try {
        path = claimNumberedPath(outputFolderOf(options), ".mp4");
    } catch (const RecordError& error) {
        printError(why + ": " + error.what());
        return 2;
    }
    printError(why + ": recording the show to " + path + " instead");
    Options headless = options;
    headless.mode = Options::Mode::Headless;
    // The claimed file is the only recording; the other settings, such as the output folder, stay
    // as they were.
    headless.records = {path};
    const int status = runHeadless(headless);
    if (status != 0) {
        // The run said what failed. A name it claimed and left empty is given back.
        std::error_code ignored;
        // Status 2 means the run was refused, so the claimed name goes. After another failure a
        // file with content is kept; a size that cannot be read comes back as the largest value,
        // not 0.
        if (status == 2 || std::filesystem::file_size(path, ignored) == 0) std::filesystem::remove(path, ignored);
        return status;
    }
    std::printf("dangavilkiai: the show is recorded in %s\n", path.c_str());
    return status;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args) {
    Options options;
    try {
        std::vector<ConfigLine> config;
        // Looked for ahead of the parsing, since parseOptions needs the config lines as input and
        // a broken config file must not stop a run that skips it.
        const bool skip_config = std::find(args.begin(), args.end(), "--no-config") != args.end();
        if (const auto path = configFilePath(); path && !skip_config) config = readConfigFile(*path);
        options = parseOptions(args, config);
    } catch (const OptionError& error) {
        printError(std::string(error.what()) + "; see dangavilkiai --help");
        return 2;
    }
    if (!options.no_effect.empty()) {
        std::string names;
        for (const std::string& name : options.no_effect) names += (names.empty() ? "" : ", ") + name;
        printError(names + (options.no_effect.size() == 1 ? " has" : " have") +
                   " no effect in a headless run (the window's settings)");
    }
    // A screen saver daemon names the window its program draws into.
    if (const char* given = std::getenv("XSCREENSAVER_WINDOW"); options.root && !options.window_id && given && *given) {
        try {
            options.window_id = parseWindowId(given);
        } catch (const OptionError& error) {
            printError(std::string("XSCREENSAVER_WINDOW: ") + error.what());
            return 2;
        }
    }
    switch (options.mode) {
        case Options::Mode::Help: std::fputs(helpText().c_str(), stdout); return 0;
        case Options::Mode::Version: std::fputs(versionText().c_str(), stdout); return 0;
        case Options::Mode::Window: {
            const WindowModule* window = nullptr;
            try {
                window = &windowModule();
            } catch (const ModuleError& error) {
                printError(error.what());
                return 2;
            }
            std::string why;
            // Only the bare command falls back to a recording. With any argument, even one for the
            // window alone, the window module is left to run or fail.
            if (args.empty() && !window->display_available(&why)) return recordInsteadOfWindow(options, why);
            return window->run_in_window(options);
        }
        case Options::Mode::Headless: return runHeadless(options);
        case Options::Mode::Replay: return runReplay(options);
    }
    return 2;
}

}  // namespace dv
