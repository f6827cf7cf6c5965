// ImageMagick listings, scratch folders and byte files for the image tests.
#include "tests/support/ImageFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/support/TempDir.h"

namespace wendry::test {
namespace {

// The header line gives the size, and each following line places one pixel by "x,y:" and the hex
// digits after its first '#'. Pixels that no line names stay 0.
MagickPixels ParseListing(std::istream& in, const std::string& what) {
    MagickPixels pixels;
    std::string line;
    if (!std::getline(in, line) || std::sscanf(line.c_str(), "# ImageMagick pixel enumeration: %d,%d,",
                                               &pixels.width, &pixels.height) != 2)
        throw std::runtime_error(what + ": not an ImageMagick pixel listing");
    pixels.argb.assign(size_t(pixels.width) * size_t(pixels.height), 0);
    while (std::getline(in, line)) {
        int x = 0, y = 0;
        const size_t hash = line.find('#');
        // A line without coordinates or '#', or one naming a pixel outside the header's size,
        // throws rather than writing out of range.
        if (std::sscanf(line.c_str(), "%d,%d:", &x, &y) != 2 || hash == std::string::npos || x < 0 || y < 0 ||
            x >= pixels.width || y >= pixels.height)
            throw std::runtime_error(what + ": bad line: " + line);
        // The colour runs from just after the '#' to the first character that is not a hex digit.
        size_t end = hash + 1;
        while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) ++end;
        const std::string hex = line.substr(hash + 1, end - hash - 1);
        if (hex.size() != 6 && hex.size() != 8) throw std::runtime_error(what + ": bad colour: " + line);
        const uint32_t value = uint32_t(std::stoul(hex, nullptr, 16));
        pixels.argb[size_t(y) * size_t(pixels.width) + size_t(x)] =
            hex.size() == 6 ? 0xFF000000u | value : (value >> 8) | (value << 24);
    }
    return pixels;
}

}  // namespace

MagickPixels ReadMagickListing(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot open");
    return ParseListing(in, path);
}

// True only when the shell reports exit status 0 for `convert -version`.
bool MagickAvailable() { return std::system("convert -version >/dev/null 2>&1") == 0; }

MagickPixels MagickDecode(const std::string& imagePath) {
    // The path goes inside single quotes for the shell, and convert's error output is discarded,
    // so a failure shows only as its exit status.
    const std::string command = "convert '" + imagePath + "' txt:- 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run convert");
    std::string output;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    if (pclose(pipe) != 0) throw std::runtime_error("convert failed on " + imagePath);
    std::istringstream in(output);
    return ParseListing(in, imagePath);
}

ScratchFolder::ScratchFolder() {
    path_ = MakeTempFolder("wendry-image");
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    // Removal errors are ignored so the destructor never throws.
    std::filesystem::remove_all(path_, error);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A single check after the write covers both a file that could not be opened and a write that
    // failed.
    if (!out) throw std::runtime_error(path + ": cannot write");
}

}  // namespace wendry::test
