// System traits of POSIX systems (see SystemTraits.h).
#include "tests/support/SystemTraits.h"

namespace wendry::test {

bool HasPosixLinksAndModes() { return true; }

}  // namespace wendry::test
