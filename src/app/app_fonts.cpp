/*
 * Registers the embedded font files with Qt and hands back a family name; a file that fails to
 * load is logged and skipped.
 */
#include "app/app_fonts.h"

#include "core/utils/logging.h"

#include <QFontDatabase>

namespace vel {

QString loadAppFonts() {
    QString family;
    for (const char *file : {":/fonts/Vazirmatn-Regular.ttf", ":/fonts/Vazirmatn-Medium.ttf", ":/fonts/Vazirmatn-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id < 0) {
            printWithPrefix(QStringLiteral("[fonts] "), QStringLiteral("cannot load ") + QString::fromLatin1(file));
            continue;
        }
        const auto families = QFontDatabase::applicationFontFamilies(id);
        // The first loaded file names the family; later weights only register.
        if (family.isEmpty() && !families.isEmpty()) family = families.first();
    }
    return family;
}

} // namespace vel
