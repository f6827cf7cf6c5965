// System traits of POSIX systems (see SystemTraits.h).
#include "tests/support/SystemTraits.h"

#include <cerrno>
#include <cstring>

namespace wendry::test {

bool HasPosixLinksAndModes() { return true; }

int DiskFullError() { return ENOSPC; }
int NameTakenError() { return EEXIST; }
std::string SystemErrorMessage(int code) { return std::strerror(code); }

}  // namespace wendry::test
