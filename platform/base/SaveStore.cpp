// The player's files on a desktop (see SaveStore.h): written files are already kept.
#include "platform/base/SaveStore.h"

namespace wendry {

void SaveStoreChanged() {}

}  // namespace wendry
