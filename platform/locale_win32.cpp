#include <clocale>
#include <mutex>

#include "platform/locale.h"

namespace vorlanthe {

// The C runtime's locale: the C++ library of MinGW knows only "C". Paths are
// converted from code page 932 explicitly when files are opened, so a failure
// here changes nothing but the runtime's own multibyte functions. Set once per
// process: setlocale is no call for several threads at once, and every batch
// worker reads and writes files.
void useJapaneseLocale() {
    static std::once_flag once;
    std::call_once(once, [] { std::setlocale(LC_ALL, "japanese"); });
}

}  // namespace vorlanthe
