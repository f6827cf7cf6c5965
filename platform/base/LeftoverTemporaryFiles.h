#pragma once
// The temporary files a copy of the game killed in the middle of a save leaves beside the file it
// was replacing: "<name>.<process id>-<n>.tmp" (WriteFileAtomically's names). Nothing else ever
// removes them, so the program clears them out when it starts.
#include <string>
#include <string_view>

namespace wendry {

// Whether `entry` is one of WriteFileAtomically's temporary names for the file `name`, and if so
// the process id in it.
bool IsTemporaryFileOf(std::string_view entry, std::string_view name, unsigned long long& processId);

// Removes from the folder of `path` (the folder itself, not one a link leads to) every regular
// file with a temporary name of that file whose process is not running: a running one may be
// saving now. Anything else is left alone. A file that cannot be removed is named on stderr.
// Call it before this program writes the file: its own process id counts as running.
void RemoveLeftoverTemporaryFiles(const std::string& path);

}  // namespace wendry
