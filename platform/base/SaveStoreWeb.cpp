// The player's files in a browser (see SaveStore.h): the page's saveFiles() (web/shell.js) copies
// the save folder (/save, an IDBFS mount) into IndexedDB with FS.syncfs. The copy is asynchronous;
// one asked while another runs is folded into one more after it, so the last write always lands.
#include "platform/base/SaveStore.h"

#include <emscripten.h>

namespace wendry {

void SaveStoreChanged() {
    EM_ASM({ if (Module.wendrySaveFiles) Module.wendrySaveFiles(); });
}

}  // namespace wendry
