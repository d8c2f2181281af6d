#pragma once
#include <string>
#include <vector>

namespace dv {

// The whole command line: parses the arguments after the program's name, runs
// what they ask for and returns the exit status.
int runCommandLine(const std::vector<std::string>& args);

}  // namespace dv
