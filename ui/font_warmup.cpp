#include "ui/font_warmup.h"

#ifdef CORVATEL_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace corvatel::ui {

FontWarmup::FontWarmup() {
#ifdef CORVATEL_HAVE_FONTCONFIG
    // Loading the current configuration is safe from any thread: when the
    // toolkit asks before it is done, both load and one copy is dropped.
    thread_ = std::thread([] { FcInit(); });
#endif
}

FontWarmup::~FontWarmup() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace corvatel::ui
