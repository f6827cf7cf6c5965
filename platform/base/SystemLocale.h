#pragma once
// The user's number format, as the system's locale settings give it.

namespace wendry {

// The decimal separator of the user's locale; '.' when it is not a single byte.
char SystemDecimalSeparator();

}  // namespace wendry
