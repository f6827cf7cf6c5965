#include "platform/base/RunState.h"

namespace wendry {

RunState CurrentRun;

}  // namespace wendry
