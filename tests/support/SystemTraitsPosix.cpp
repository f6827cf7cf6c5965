// System traits of POSIX systems (see SystemTraits.h).
#include "tests/support/SystemTraits.h"

#include <sys/stat.h>

namespace wendry::test {

bool HasPosixLinksAndModes() { return true; }
bool CanMakeNamedPipes() { return true; }
bool MakeNamedPipe(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

}  // namespace wendry::test
