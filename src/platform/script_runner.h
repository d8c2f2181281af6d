#pragma once
// Carries out parsed script calls on a machine, keeping the named block stores.
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/block_store.h"
#include "platform/machine.h"
#include "platform/script.h"

namespace dv {

class ScriptRunner {
public:
    explicit ScriptRunner(Machine& machine) : machine_(machine) {}

    // Runs one call; the results of reads are dropped. A capacity in the call
    // makes its store afresh with that capacity. Platform faults propagate.
    void run(const Call& call);

private:
    BlockStore& store(const Call& call);

    Machine& machine_;
    std::unordered_map<std::string, std::unique_ptr<BlockStore>> stores_;
};

}  // namespace dv
