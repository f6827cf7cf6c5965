#pragma once
// What the system under test offers, for the tests of behaviour that exists only where it does.
#include <string>

namespace wendry::test {

// POSIX symbolic links and file modes, which the atomic writes follow and keep. Windows has
// neither for an unprivileged program; its read-only flag is tested on its own.
bool HasPosixLinksAndModes();

// Named pipes in the file system (mkfifo): a reader that opens one blocks until a writer comes.
bool CanMakeNamedPipes();
bool MakeNamedPipe(const std::string& path);

}  // namespace wendry::test
