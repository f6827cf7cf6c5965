#pragma once
// Helpers for the image tests: ImageMagick's pixel listings of the fixtures in
// tests/fixtures/image (made by tests/fixtures/image/make.sh), running ImageMagick on files we
// write, and a scratch folder for written images.
#include <cstdint>
#include <string>
#include <vector>

namespace wendry::test {

// ImageMagick's "txt:" listing: every pixel as 0xAARRGGBB (alpha 0xFF when it lists none).
struct MagickPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
    uint32_t At(int x, int y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
};

// Parses a listing file; throws std::runtime_error when it cannot.
MagickPixels ReadMagickListing(const std::string& path);
// Runs `convert <image> txt:-` and parses its output; throws when convert fails.
MagickPixels MagickDecode(const std::string& imagePath);
bool MagickAvailable();

// The fixture folder, relative to the repository root the tests run in.
inline const std::string kImageFixtures = "tests/fixtures/image/";

// A fresh folder removed with its contents at the end of the scope.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace wendry::test
