#pragma once
// The player's key and pad bindings in the settings file, section [controls]:
//   left, right, fire, pause              key names (SDL's scancode names: "Left", "Space", "Left Ctrl")
//   padLeft, padRight, padFire, padPause  pad button names (SDL's: "dpleft", "a", "start")
// A missing key leaves its action as the bindings had it. A name that is unknown, reserved
// (Escape, F1-F12; the pad's B and Back) or empty is reported on stderr, once, naming the file,
// the key and the name, and that action keeps its binding. Names are read in the order above,
// with the options screen's swap rule, so a file WriteControls wrote reads back exactly; a key
// naming what an earlier key of the file already gave another action is refused and reported
// instead (the earlier line wins, as the first of two equal keys does in a settings file), so a
// hand-edited duplicate never silently moves the earlier action.
#include "platform/base/IniFile.h"
#include "platform/window/InputBindings.h"

namespace wendry {

void ReadControls(const IniFile& ini, InputBindings& into);
// All eight keys; the file is written as IniFile writes (at once, unless deferred).
void WriteControls(IniFile& ini, const InputBindings& b);

}  // namespace wendry
