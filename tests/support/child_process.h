#pragma once
// Running the real player (or a tool such as Xvfb) as a child process in tests:
// its folder, environment and file size limit, its stderr to a file, and its end
// waited for within a bound.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dv::test {

inline bool onPath(const std::string& tool) {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    std::string folder;
    while (std::getline(path, folder, ':')) {
        if (!folder.empty() && ::access((std::filesystem::path(folder) / tool).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// A command's standard output.
inline std::string output(const std::string& command) {
    std::string text;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
        ::pclose(pipe);
    }
    return text;
}

// An empty folder of the running test's own, named after `suite`, this process
// and the test, so that suites run side by side never share one.
inline std::filesystem::path testFolder(const std::string& suite) {
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) /
        ("dangavilkiai_" + suite + "_" + std::to_string(::getpid()) + "_" +
         testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A child process, killed and reaped if it is still running at the end.
class Child {
public:
    struct Setup {
        std::vector<std::string> argv{};
        std::optional<std::string> display{};  // DISPLAY; unset (and WAYLAND_DISPLAY) if none
        std::filesystem::path folder = ".";
        std::optional<std::filesystem::path> stderr_path{};  // a file made for it; else /dev/null
        std::vector<std::pair<std::string, std::string>> environment{};  // set on top
        // The largest file the child may write. Past it a write fails with EFBIG
        // (SIGXFSZ is ignored), as a full disk fails with ENOSPC.
        std::optional<std::uint64_t> file_size_limit_bytes{};
    };

    explicit Child(const Setup& setup) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        if (::chdir(setup.folder.c_str()) != 0) ::_exit(126);
        // The system's nodes are only ever opened, never created or truncated.
        const int null = ::open("/dev/null", O_RDWR);
        const int err = setup.stderr_path ? ::open(setup.stderr_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : null;
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
        }
        ::unsetenv("WAYLAND_DISPLAY");
        // No session bus either: with none named, libdbus would try to start one
        // (and leaks a buffer when that fails, which AddressSanitizer reports).
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        if (setup.display) {
            ::setenv("DISPLAY", setup.display->c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
        // No config file of the user's reaches a test's player.
        ::setenv("XDG_CONFIG_HOME", "/nonexistent/dangavilkiai-tests", 1);
        for (const auto& [name, value] : setup.environment) ::setenv(name.c_str(), value.c_str(), 1);
        if (setup.file_size_limit_bytes) {
            ::signal(SIGXFSZ, SIG_IGN);  // kept across exec
            const rlimit limit{*setup.file_size_limit_bytes, *setup.file_size_limit_bytes};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        std::vector<char*> argv;
        for (const std::string& arg : setup.argv) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ~Child() {
        if (!running()) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool running() {
        if (status_) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return !status_;
    }
    // The wait status once the child has ended within `limit`.
    std::optional<int> waitFor(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (running() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Whether a wait status is a normal exit with `code`.
inline bool exitedWith(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

}  // namespace dv::test
