// System traits of Windows (see SystemTraits.h).
#include "tests/support/SystemTraits.h"

#include <windows.h>

#include "platform/base/WideTextWin32.h"

namespace wendry::test {

bool HasPosixLinksAndModes() { return false; }

int DiskFullError() { return ERROR_DISK_FULL; }
int NameTakenError() { return ERROR_FILE_EXISTS; }
std::string SystemErrorMessage(int code) { return SystemErrorText(static_cast<unsigned long>(code)); }

}  // namespace wendry::test
