// Outside a browser there is no page: nothing ever calls the handlers.
#include "platform/window/PageEvents.h"

namespace wendry {

void SetPageHandlers(PageHiddenHandler, PageStatusHandler) {}

}  // namespace wendry
