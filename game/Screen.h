#pragma once
// The fixed screen every game, text and sprite position is measured in: the back buffer and the
// render targets have this size whatever the window's, and presentation scales the picture to
// the window. Origin at the top-left corner, x to the right, y downward.
namespace wendry {

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;
constexpr int ScreenCenterX = ScreenWidth / 2;
constexpr int ScreenCenterY = ScreenHeight / 2;

}  // namespace wendry
