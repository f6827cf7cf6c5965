// System traits of Windows (see SystemTraits.h).
#include "tests/support/SystemTraits.h"

namespace wendry::test {

bool HasPosixLinksAndModes() { return false; }
// Windows' pipes live in their own namespace, never among the files a game is given.
bool CanMakeNamedPipes() { return false; }
bool MakeNamedPipe(const std::string&) { return false; }

}  // namespace wendry::test
