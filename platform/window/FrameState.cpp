/*
 * Defines the mouse globals declared in FrameState.h, each zero until events write them.
 */
#include "platform/window/FrameState.h"

namespace wendry {

uint32_t MouseX = 0;
uint32_t MouseY = 0;
uint8_t MouseButtons[3] = {};

}  // namespace wendry
