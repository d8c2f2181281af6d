#pragma once
// <regex> for the tests. GCC 12's libstdc++ regex automaton moves the
// std::function of its states in a way the optimiser, with the sanitizers on,
// takes for a read of uninitialised memory: -Wmaybe-uninitialized is silenced for
// the code of that header alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
