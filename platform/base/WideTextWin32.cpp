// UTF-8 and UTF-16 conversions over the Win32 code-page calls (see WideTextWin32.h).
#include "platform/base/WideTextWin32.h"

#include <windows.h>

namespace wendry {

// Measures the UTF-16 length with a null buffer first, then converts into a string of that size;
// empty input returns at once, and a failed measure (0) also gives an empty string.
std::wstring WideFromUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(size_t(length > 0 ? length : 0), L'\0');
    if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length);
    return result;
}

// The same two-pass measure-then-fill as WideFromUtf8, counting UTF-8 bytes instead of UTF-16
// units.
std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) return {};
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length, nullptr, nullptr);
    return result;
}

std::string SystemErrorText(unsigned long code) {
    // FormatMessageW allocates this buffer itself (ALLOCATE_BUFFER), so it must be released with
    // LocalFree.
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length ? Utf8FromWide(std::wstring_view(buffer, length)) : std::string();
    if (buffer) ::LocalFree(buffer);
    // Strips the trailing line break, spaces and full stop, so "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    // A code the system has no text for comes back as "system error " plus the number.
    return text.empty() ? "system error " + std::to_string(code) : text;
}

}  // namespace wendry
