#pragma once
// What the system under test offers, for the tests of behaviour that exists only where it does,
// and its error codes for the tests that make a file-system call fail.
#include <string>

namespace wendry::test {

// POSIX symbolic links and file modes, which the atomic writes follow and keep. Windows has
// neither for an unprivileged program; its read-only flag is tested on its own.
bool HasPosixLinksAndModes();

// Named pipes in the file system (mkfifo): a reader that opens one blocks until a writer comes.
bool CanMakeNamedPipes();
bool MakeNamedPipe(const std::string& path);

// The system's codes for a full disk and for a name already taken (errno values here,
// GetLastError codes on Windows), and the text the game's messages give for a code.
int DiskFullError();
int NameTakenError();
std::string SystemErrorMessage(int code);

}  // namespace wendry::test
