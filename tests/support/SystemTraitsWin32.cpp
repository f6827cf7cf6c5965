// System traits of Windows (see SystemTraits.h).
#include "tests/support/SystemTraits.h"

#include <windows.h>

#include "platform/base/WideTextWin32.h"

namespace wendry::test {

bool HasPosixLinksAndModes() { return false; }
// Windows' pipes live in their own namespace, never among the files a game is given.
bool CanMakeNamedPipes() { return false; }
bool MakeNamedPipe(const std::string&) { return false; }

int DiskFullError() { return ERROR_DISK_FULL; }
int NameTakenError() { return ERROR_FILE_EXISTS; }
std::string SystemErrorMessage(int code) { return SystemErrorText(static_cast<unsigned long>(code)); }

}  // namespace wendry::test
