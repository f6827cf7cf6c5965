// Clearing out the temporary files of interrupted saves (see LeftoverTemporaryFiles.h). Only the
// exact pattern WriteFileAtomically makes is touched, so a file of the user's that merely looks
// alike ("score.wdr.tmp", "score.wdr.1-2.tmp.bak") stays.
#include "platform/base/LeftoverTemporaryFiles.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"

namespace wendry {
namespace {

// Reads a run of 1 to 19 digits (a process id or a count never has more) from the front of text.
bool TakeNumber(std::string_view& text, unsigned long long& value) {
    size_t digits = 0;
    value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        if (digits == 19) return false;
        value = value * 10 + static_cast<unsigned>(text[digits] - '0');
        ++digits;
    }
    text.remove_prefix(digits);
    return digits > 0;
}

}  // namespace

bool IsTemporaryFileOf(std::string_view entry, std::string_view name, unsigned long long& processId) {
    if (name.empty() || entry.size() <= name.size() + 1 || entry.substr(0, name.size()) != name ||
        entry[name.size()] != '.')
        return false;
    std::string_view rest = entry.substr(name.size() + 1);
    unsigned long long count = 0;
    if (!TakeNumber(rest, processId) || rest.empty() || rest.front() != '-') return false;
    rest.remove_prefix(1);
    return TakeNumber(rest, count) && rest == ".tmp";
}

void RemoveLeftoverTemporaryFiles(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file = PathFromUtf8(NativePath(path));
    const std::string name = Utf8Path(file.filename());
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    // No folder yet (nothing was ever saved), none to read, or one that changes while it is
    // read: whatever cannot be listed is left for another start. Nothing here may stop the game.
    std::error_code listing;
    for (fs::directory_iterator entries(folder, listing); !listing && entries != fs::directory_iterator();
         entries.increment(listing)) {
        const fs::directory_entry& entry = *entries;
        unsigned long long processId = 0;
        if (!IsTemporaryFileOf(Utf8Path(entry.path().filename()), name, processId)) continue;
        // Made by an exclusive create, never a link or a folder: those are someone else's.
        std::error_code error;
        if (entry.is_symlink(error) || !entry.is_regular_file(error) || ProcessIsRunning(processId)) continue;
        if (!fs::remove(entry.path(), error) && error)
            std::fprintf(stderr, "%s: cannot remove the leftover of an interrupted save: %s\n",
                         Utf8Path(entry.path()).c_str(), error.message().c_str());
    }
}

}  // namespace wendry
