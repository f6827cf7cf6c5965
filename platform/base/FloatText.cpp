// Locale-free float conversions with std::from_chars / std::to_chars (see FloatText.h).
#include "platform/base/FloatText.h"

#include <charconv>

namespace wendry {

bool ParseDecimal(const char* begin, const char* end, double& value) {
    double result = 0;
    const auto [stop, error] = std::from_chars(begin, end, result, std::chars_format::general);
    // Fails on any text from_chars rejects, including out-of-range values, and on text it stops
    // short of, such as "12x" stopping at 'x'; value then stays untouched.
    if (error != std::errc() || stop != end) return false;
    value = result;
    return true;
}

char* FormatGeneral15(char* begin, char* end, double value) {
    // General format at precision 15 follows printf's "%.15g": 0.1 gives "0.1", 1e20 gives
    // "1e+20".
    return std::to_chars(begin, end, value, std::chars_format::general, 15).ptr;
}

}  // namespace wendry
