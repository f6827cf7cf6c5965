// Number parsing and formatting with locale-independent conversions (FloatText.h);
// the decimal separator is swapped in and out by hand.
#include "platform/base/Number.h"

#include <cmath>

#include "platform/base/FloatText.h"
#include "platform/base/SystemLocale.h"

namespace wendry {
namespace {

// Set on the first DecimalSeparator call or by SetDecimalSeparator; setting 0 makes the next call
// read the environment again.
char separator = 0;  // 0: not read from the environment yet

// Unlike a settings-file trim, line breaks count as blanks here, so "12\r\n" parses as 12.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

char Number::DecimalSeparator() {
    if (!separator) separator = SystemDecimalSeparator();
    return separator;
}

void Number::SetDecimalSeparator(char value) { separator = value; }

bool Number::TryParseInt(std::string_view text, int32_t& value) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // A lone "$" leaves nothing and fails below; "0x" needs a third character, so "0x" alone stays
    // decimal and fails on the 'x'.
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() >= 3 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return false;
    uint64_t magnitude = 0;
    for (char c : s) {
        int digit;
        if (IsDigit(c)) digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        magnitude = magnitude * base + digit;
        // Stopping as soon as 32 bits are exceeded caps hex at 8 significant digits and keeps the
        // next multiply far inside 64 bits.
        if (magnitude > 0xFFFFFFFFull) return false;
    }
    int64_t result;
    // Examples: "$80000000" is INT32_MIN; "-$FFFFFFFF" is 1; "-$80000000" negates to 2147483648
    // and is refused.
    if (base == 16) {
        // Hexadecimal spells the 32-bit pattern: $FFFFFFFF is -1.
        result = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
        if (negative) result = -result;
        if (result > INT32_MAX) return false;
    } else {
        // Decimal keeps the true sign: "-2147483648" fits, "2147483648" is refused.
        result = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        if (result < INT32_MIN || result > INT32_MAX) return false;
    }
    value = static_cast<int32_t>(result);
    return true;
}

int32_t Number::ParseIntDef(std::string_view text, int32_t fallback) {
    int32_t value;
    return TryParseInt(text, value) ? value : fallback;
}

bool Number::TryParseFloat(std::string_view text, double& value) {
    const std::string_view s = Trim(text);
    const char sep = DecimalSeparator();
    // Validate the shape first: [sign] digits [sep digits] [e [sign] digits], at least one
    // mantissa digit; then hand a '.'-form copy to ParseDecimal.
    char buffer[512];
    // Each accepted character puts at most one into the copy, so a text under 512 characters keeps
    // n inside the buffer; the copy is passed by end pointer, not terminated.
    if (s.empty() || s.size() >= sizeof buffer) return false;
    size_t i = 0, n = 0, mantissaDigits = 0;
    auto put = [&](char c) { buffer[n++] = c; };
    if (s[i] == '+' || s[i] == '-') {
        if (s[i] == '-') put('-');
        ++i;
    }
    while (i < s.size() && IsDigit(s[i])) put(s[i++]), ++mantissaDigits;
    // Only the separator in use is taken: with ',' the text "1.5" stops at '.', and the whole-text
    // check below fails.
    if (i < s.size() && s[i] == sep) {
        put('.');
        ++i;
        while (i < s.size() && IsDigit(s[i])) put(s[i++]), ++mantissaDigits;
    }
    // ".5" passes on its fraction digit; ".", "-" and "e5" do not.
    if (mantissaDigits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        put('e');
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) put(s[i++]);
        size_t exponentDigits = 0;
        while (i < s.size() && IsDigit(s[i])) put(s[i++]), ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (i != s.size()) return false;
    double result = 0;
    // A failed conversion and a non-finite result both leave value unchanged.
    if (!ParseDecimal(buffer, buffer + n, result) || !std::isfinite(result)) return false;
    value = result;
    return true;
}

std::string Number::FormatFloat(double value) {
    // These spellings do not parse back through TryParseFloat, so reading one gives the caller's
    // fallback.
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buffer[64];
    std::string text(buffer, FormatGeneral15(buffer, buffer + sizeof buffer, value));
    // FormatGeneral15 writes "1e+20" / "1.5e-07"; the settings file uses "1E20" / "1.5E-7".
    const size_t e = text.find('e');
    std::string mantissa = e == std::string::npos ? text : text.substr(0, e);
    // Only the mantissa gets the separator; the exponent holds no '.'.
    for (char& c : mantissa)
        if (c == '.') c = DecimalSeparator();
    if (e == std::string::npos) return mantissa;
    std::string exponent = text.substr(e + 1);
    const bool negative = !exponent.empty() && exponent[0] == '-';
    // Example: "1.5e-07" gives exponent "-07", then "07", then "7", so "1.5E-7"; "1e+20" becomes
    // "1E20", and a single "0" is kept.
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    return mantissa + "E" + (negative ? "-" : "") + exponent;
}

}  // namespace wendry
