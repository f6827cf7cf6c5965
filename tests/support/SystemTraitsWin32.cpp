// System traits of Windows (see SystemTraits.h).
#include "tests/support/SystemTraits.h"

namespace wendry::test {

bool HasPosixLinksAndModes() { return false; }

}  // namespace wendry::test
