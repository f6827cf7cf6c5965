#pragma once
// UTF-8 inside the game, UTF-16 at the Win32 boundary: the conversions, and a system error
// code as readable text for the messages that name a failed file.
#include <string>
#include <string_view>

namespace wendry {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// FormatMessageW's text for a GetLastError() code, without its trailing line break.
std::string SystemErrorText(unsigned long code);

}  // namespace wendry
