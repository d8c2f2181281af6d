/*
 * Matches the path's ending against a table and hands the whole path to the first entry that fits;
 * a path that fits none raises an error listing the endings.
 */
#include "hosts/headless/recorder.h"

#include <string_view>

#include "hosts/headless/gif_recorder.h"
#include "hosts/headless/mkv_recorder.h"
#include "hosts/headless/mp4_recorder.h"
#include "hosts/headless/png_folder_recorder.h"
#include "hosts/headless/wav_writer.h"

namespace dv {

namespace {

struct RecorderKind {
    std::string_view ending;
    std::unique_ptr<Recorder> (*open)(const std::string& path);
};

// One entry per kind of recording, chosen by how the path ends.
constexpr RecorderKind recorder_kinds[] = {
    {".mp4", openMp4Recorder},
    {".mkv", openMkvRecorder},
    {".gif", openGifRecorder},
    {".wav", openWavRecorder},
    {"/", openPngFolderRecorder},
};

}  // namespace

std::unique_ptr<Recorder> openRecorder(const std::string& path) {
    for (const RecorderKind& kind : recorder_kinds) {
        // The strict size test refuses a bare ending: ".wav" or "/" alone has no name before it
        // and falls through to the error.
        if (path.size() > kind.ending.size() && path.ends_with(kind.ending)) return kind.open(path);
    }
    // Built from the table, so a new entry appears in the message by itself.
    std::string endings;
    for (const RecorderKind& kind : recorder_kinds) {
        endings += endings.empty() ? "" : ", ";
        endings += kind.ending == "/" ? "DIR/" : kind.ending;
    }
    throw RecordError(path + ": unknown kind of recording (the path should end in " + endings + ")");
}

}  // namespace dv
