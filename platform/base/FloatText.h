#pragma once
// The two locale-free conversions Number.cpp builds on: a plain decimal text ("-12.5e3", '.' as
// the separator, already checked) to a double, and a double to text as printf's "%.15g" writes
// it in the C locale. Natively they are std::from_chars / std::to_chars (FloatText.cpp); the
// browser build's C++ library has no floating-point charconv, so there they are strtod and
// snprintf, which give the same results in Emscripten's C locale (FloatTextWeb.cpp).
namespace wendry {

// False when the whole of [begin, end) is not one number.
bool ParseDecimal(const char* begin, const char* end, double& value);
// Writes into [begin, end) and returns the end of what it wrote (capacity: 32 characters).
char* FormatGeneral15(char* begin, char* end, double value);

}  // namespace wendry
