#pragma once
// The file behind one output, written so that nothing already at its path is
// harmed. A regular file (or no file) at the path is written as a new file beside
// it, which takes the path only when the output is complete; a character device
// or a FIFO is opened and written in place (as `/dev/null`); anything else (a
// symbolic link, a folder, a block device, a socket) is refused. So a failed or
// abandoned output never removes or replaces anything the player did not create.
#include <string>
#include <string_view>

namespace dv {

class OutputFile {
public:
    // Checks the path (as checkWritable) and opens what is written. Throws
    // RecordError naming the path.
    explicit OutputFile(std::string path);
    // Without commit(), as discard().
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return path_; }
    // Where the bytes go: the new file beside the path, or the stream itself.
    const std::string& writingPath() const { return writing_path_; }
    int fd() const { return fd_; }
    bool inPlace() const { return in_place_; }

    // The output is complete: closes it and puts it at its path. Throws
    // RecordError when it cannot (the new file is then removed).
    void commit();
    // The output failed or is not wanted: closes and removes the new file; the
    // path is left as it was.
    void discard();
    // The output failed, and what was written is still worth keeping (cut back
    // to a whole picture or line): it takes the path only if nothing was there
    // before the run, else it is removed as by discard().
    void keepWritten();

private:
    void end(bool keep);

    std::string path_;
    std::string writing_path_;
    int fd_ = -1;
    bool in_place_ = false;   // a device or FIFO, written where it is
    bool replaces_ = false;   // a regular file was at the path
    bool done_ = false;
};

// Throws RecordError unless `path` (ending in '/') may be a frame folder: a
// folder that holds no frames yet (NNNNNN.png), or none yet in a folder that is
// there. Never a link.
void checkFrameFolder(const std::string& path);
// Whether a file's name is that of a frame of a frame folder.
bool isFrameName(std::string_view name);

}  // namespace dv
