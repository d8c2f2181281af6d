#pragma once
// A disk that is always full, for tests: a device node like the system's
// /dev/full, made in the test's own folder, so that nothing a test does can
// reach the system's nodes. Making one needs root (CAP_MKNOD).
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

namespace dv::test {

// Makes the node at `path`; false when this process may not.
inline bool makeFullDevice(const std::filesystem::path& path) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0;
}

inline bool isCharacterDevice(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

}  // namespace dv::test
