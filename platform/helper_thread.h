#pragma once
// Whether work may go to a second thread. A page's WebAssembly built without
// threads has none: a thread cannot be started there, and std::async's own
// thread would wait forever, so the work runs on the caller's thread instead.

#include <future>

namespace vorlanthe {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kHelperThreads = false;
#else
constexpr bool kHelperThreads = true;
#endif

// std::async's policy for work that may run beside the caller: on a thread of
// its own where there are threads, else when its result is asked for.
inline std::launch helperLaunch() { return kHelperThreads ? std::launch::async : std::launch::deferred; }

}  // namespace vorlanthe
