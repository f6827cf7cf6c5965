#pragma once
// Where the player's files (config.ini, score.wdr, the recordings) outlive the program. On a
// desktop a file is on the disk once written: nothing more to do (SaveStore.cpp). In a browser the
// files live in Emscripten's in-memory file system and reach the browser's storage (IndexedDB)
// only when copied there (SaveStoreWeb.cpp): the code that finishes writing one of them calls
// SaveStoreChanged, which starts that copy without waiting for it.
namespace wendry {

void SaveStoreChanged();

}  // namespace wendry
