// Locale-free float conversions in the browser build (see FloatText.h): strtod and snprintf,
// which never see another locale than C there.
#include "platform/base/FloatText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace wendry {

bool ParseDecimal(const char* begin, const char* end, double& value) {
    const std::string text(begin, end);  // strtod needs the terminating zero
    char* stop = nullptr;
    errno = 0;
    const double result = std::strtod(text.c_str(), &stop);
    // from_chars refuses a value beyond the range of double, strtod flags it with ERANGE (and
    // also a tiny one it keeps as a denormal, which from_chars accepts too).
    if (text.empty() || stop != text.c_str() + text.size() || (errno == ERANGE && (result == 0 || std::isinf(result))))
        return false;
    value = result;
    return true;
}

char* FormatGeneral15(char* begin, char* end, double value) {
    const int n = std::snprintf(begin, size_t(end - begin), "%.15g", value);
    return n < 0 ? begin : begin + (n < end - begin ? n : end - begin - 1);
}

}  // namespace wendry
