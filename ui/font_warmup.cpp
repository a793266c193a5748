#include "ui/font_warmup.h"

#include <QApplication>
#include <QFont>

#ifdef CORVATEL_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace corvatel::ui {
namespace {

// The family the toolkit gives the application's font where no desktop
// names one.
constexpr char kGenericFamily[] = "Sans Serif";

#ifdef CORVATEL_HAVE_FONTCONFIG
// The family of the font that fontconfig matches best for `family`, with the
// configuration's and the locale's defaults, as the toolkit asks; empty when
// it matches none.
QString ChosenFamily(const char* family) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    QString chosen;
    if (FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family)) &&
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
                chosen = QString::fromUtf8(reinterpret_cast<const char*>(name));
            FcPatternDestroy(match);
        }
    }
    FcPatternDestroy(pattern);
    return chosen;
}
#endif

}  // namespace

FontWarmup::FontWarmup() {
#ifdef CORVATEL_HAVE_FONTCONFIG
    // Loading the current configuration is safe from any thread: when the
    // toolkit asks before it is done, both load and one copy is dropped.
    thread_ = std::thread([this] {
        FcInit();
        chosenFamily_ = ChosenFamily(kGenericFamily);
    });
#endif
}

FontWarmup::~FontWarmup() {
    if (thread_.joinable()) thread_.join();
}

void FontWarmup::nameDefaultFamily() {
    if (thread_.joinable()) thread_.join();
    QFont font = QApplication::font();
    if (chosenFamily_.isEmpty() || font.family() != QLatin1String(kGenericFamily)) return;
    font.setFamily(chosenFamily_);
    QApplication::setFont(font);
}

}  // namespace corvatel::ui
