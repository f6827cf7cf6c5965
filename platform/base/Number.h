#pragma once
// Number text as the settings file uses it: integers with an optional sign in decimal, or in
// hexadecimal after "$" (or "0x"/"0X", turned into "$"), and floats with the user's decimal
// separator (LC_NUMERIC from the environment), written with 15 significant digits.
// Nothing here depends on the process's C locale, which stays "C".
#include <cstdint>
#include <string>
#include <string_view>

namespace wendry {

class Number {
public:
    // Whole text an integer that fits 32 bits (hex: up to 8 digits, read as two's complement)?
    static bool TryParseInt(std::string_view text, int32_t& value);
    static int32_t ParseIntDef(std::string_view text, int32_t fallback);
    // Decimal digits with the locale's separator and an optional exponent; surrounding blanks
    // allowed. False for anything else, including out-of-range values, "inf" and "nan".
    static bool TryParseFloat(std::string_view text, double& value);
    // General format: up to 15 significant digits, trailing zeros dropped, exponent form
    // ("1E20", "1.5E-7") outside 1E-5 .. 1E15; the locale's decimal separator.
    static std::string FormatFloat(double value);

    // The decimal separator of the environment's LC_NUMERIC (read once); tests may set another.
    static char DecimalSeparator();
    static void SetDecimalSeparator(char separator);
};

}  // namespace wendry
