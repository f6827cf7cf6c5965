#pragma once
// Where the picture goes when it is presented: the largest rectangle of the back buffer's shape
// that fits the drawable, centred; what is left over on either side is black bars. Nothing is
// stretched, so a 4:3 frame keeps its shape on a 16:9 or a 5:4 screen. Pure arithmetic, no GL.
namespace wendry::gpu {

struct LetterboxRect {
    int x = 0, y = 0;  // top-left corner, in drawable pixels from the top-left
    int width = 0, height = 0;
    bool operator==(const LetterboxRect&) const = default;
};

// Sizes of zero or less give the whole drawable (nothing sensible to keep the shape of).
LetterboxRect Letterbox(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);

}  // namespace wendry::gpu
