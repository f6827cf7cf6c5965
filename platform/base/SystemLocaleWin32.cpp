// The user's number format from the Region settings of Windows.
#include "platform/base/SystemLocale.h"

#include <windows.h>

namespace wendry {

char SystemDecimalSeparator() {
    wchar_t text[8] = {};
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, text, 8);
    // Only a single ASCII character fits the game's 8-bit text; anything else keeps '.'.
    if (length == 2 && text[0] > L' ' && text[0] < 0x7f) return char(text[0]);
    return '.';
}

}  // namespace wendry
