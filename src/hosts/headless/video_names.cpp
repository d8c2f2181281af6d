/*
 * Tries numbered names in turn and lets an exclusive create decide which is free, leaving no gap
 * between testing a name and taking it.
 */
#include "hosts/headless/video_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/headless/recorder.h"

namespace dv {

std::string claimNextVideoPath(const std::filesystem::path& folder) {
    for (int number = 1;; ++number) {
        const std::string name =
            number == 1 ? "dangavilkiai.mp4" : "dangavilkiai-" + std::to_string(number) + ".mp4";
        const std::string path = (folder / name).string();
        // O_EXCL: the name is ours only if this call created it.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Another error, such as a missing folder, would recur for each number and keep the loop
        // going forever.
        if (errno != EEXIST) {
            throw RecordError(path + ": cannot create the file: " + std::strerror(errno));
        }
    }
}

}  // namespace dv
