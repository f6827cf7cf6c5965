// The user's number format from LC_NUMERIC (or LC_ALL, LANG) in the environment.
#include "platform/base/SystemLocale.h"

#include <langinfo.h>
#include <locale.h>

namespace wendry {

char SystemDecimalSeparator() {
    char result = '.';
    if (locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0))) {
        const char* radix = nl_langinfo_l(RADIXCHAR, locale);
        // A multi-byte separator (rare) is not representable in our 8-bit text: keep '.'.
        if (radix && radix[0] && !radix[1]) result = radix[0];
        freelocale(locale);
    }
    return result;
}

}  // namespace wendry
