#pragma once
// What the system under test offers, for the tests of behaviour that exists only where it does.

namespace wendry::test {

// POSIX symbolic links and file modes, which the atomic writes follow and keep. Windows has
// neither for an unprivileged program; its read-only flag is tested on its own.
bool HasPosixLinksAndModes();

}  // namespace wendry::test
