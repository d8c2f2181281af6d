/*
 * Cuts the input into lines, parses each and runs its call at once on a single machine, so calls
 * ahead of a malformed line have already taken effect. The run ends when the lines run out or when
 * an exception is caught, and each way maps to one Ending.
 */
#include "fuzz/replay_fuzz_input.h"

#include <string_view>

#include "platform/fault.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/script.h"
#include "platform/script_runner.h"

namespace dv::fuzz {

namespace {

// No keys ever come, and the run is cut off after its frame budget.
class BudgetHost : public Host {
public:
    void presentFrame(const Frame& frame, MachinePort&) override {
        if (frame.index >= frame_budget) throw HostQuit{};
    }
    bool keysMayCome() const override { return false; }
};

}  // namespace

Ending runReplayInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    BudgetHost host;
    MachineConfig config;
    config.seed = 1;
    Machine machine(host, config);
    ScriptRunner runner(machine);
    ScriptParser parser;
    try {
        std::size_t begin = 0;
        // With `<=` the empty piece after a last newline is parsed too: "a\n" gives begin 0, then
        // 2, then 3, which ends the loop.
        while (begin <= script.size()) {
            std::size_t end = script.find('\n', begin);
            if (end == std::string_view::npos) end = script.size();
            if (auto call = parser.parseLine(script.substr(begin, end - begin))) runner.run(*call);
            begin = end + 1;
        }
    } catch (const ScriptError&) {
        return Ending::MalformedLine;
    } catch (const PlatformFault& stop) {
        machine.showStopScreen(stop);
        return Ending::PlatformMessage;
    } catch (const HostQuit&) {
        return Ending::OutOfFrames;
    }
    return Ending::Normal;
}

}  // namespace dv::fuzz
