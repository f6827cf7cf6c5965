// The size of the window in a browser (see Window.h): the canvas is laid out by the page and
// keeps the size it was made with; fullscreen scales it. A resolution changes nothing here.
#include "platform/window/Window.h"

namespace wendry {

void Window::SetSize(int, int) {}

void Window::DisplaySize(int& width, int& height) const {
    width = width_;
    height = height_;
}

bool Window::SizesOffered() { return false; }

}  // namespace wendry
