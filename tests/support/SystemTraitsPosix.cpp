// System traits of POSIX systems (see SystemTraits.h).
#include "tests/support/SystemTraits.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace wendry::test {

bool HasPosixLinksAndModes() { return true; }
bool CanMakeNamedPipes() { return true; }
// The pipe is created readable and writable by its owner only; this fails if the path already
// exists.
bool MakeNamedPipe(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

int DiskFullError() { return ENOSPC; }
int NameTakenError() { return EEXIST; }
// The same errno text as strerror gives, for comparing against the game's messages.
std::string SystemErrorMessage(int code) { return std::strerror(code); }

}  // namespace wendry::test
