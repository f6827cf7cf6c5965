// Temporary directories and whole-file text helpers for tests.
#include "tests/support/TempDir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/base/FileSystem.h"

namespace wendry::test {

TempDir::TempDir() : path_(MakeTempFolder("wendry-test")) {}

std::string MakeTempFolder(const char* prefix) {
    // A new name until one is free: create_directory makes it atomically or reports it taken.
    static std::random_device seed;
    // Seeded once for each process, so each folder created later gets a fresh name from the same
    // sequence.
    static std::mt19937_64 names(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // After 100 names that are all taken or cannot be created, it gives up with an exception
    // rather than looping forever.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // The top 48 bits give exactly 12 hex digits, so every name has the same length, the
        // prefix followed by "-" and 12 digits.
        std::snprintf(name, sizeof name, "-%012llx", static_cast<unsigned long long>(names() >> 16));
        const std::filesystem::path folder = base / (std::string(prefix) + name);
        std::error_code error;
        if (std::filesystem::create_directory(folder, error)) return Utf8Path(folder);
    }
    throw std::runtime_error("cannot create a temporary folder in " + Utf8Path(base));
}

TempDir::~TempDir() {
    std::error_code error;
    // The error_code overload never throws, so a destructor that fails to remove the folder leaves
    // it behind quietly.
    std::filesystem::remove_all(PathFromUtf8(path_), error);
}

std::string ReadText(const std::string& path) {
    // Binary mode keeps line endings as they are on every system; a file that cannot be opened
    // reads as an empty string.
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteText(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of this statement, before the caller
    // reads the file again.
    std::ofstream(PathFromUtf8(path), std::ios::binary) << text;
}

}  // namespace wendry::test
