/*
 * Turns the offered download qualities into title and subtitle rows for QML, one row per entry in
 * the same order, so a row's index is also the index of its quality.
 */
#include "download_quality.h"

#include "core/format/number_format.h"
#include "core/l10n/l10n_support.h"
#include "app_localizations.h"

#include <QQmlEngine>

namespace vel {

DownloadQualities *DownloadQualities::create(QQmlEngine *, QJSEngine *) {
    static auto *instance = new DownloadQualities;
    // The static instance is shared by later calls, so no QML engine may delete it.
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

QVariantList DownloadQualities::rows(const QVariantList &qualities) const {
    const QString locale = currentLocalizations().localeName();
    QVariantList out;
    for (const QVariant &entry : qualities) {
        const QVariantMap quality = entry.toMap();
        const QVariant size = quality.value(QStringLiteral("sizeBytes"));
        // A missing or null size leaves the subtitle empty, while 0 is still formatted.
        const bool sized = size.isValid() && !size.isNull() && size.canConvert<qint64>();
        out.append(QVariantMap{{QStringLiteral("title"), quality.value(QStringLiteral("label")).toString()},
                               {QStringLiteral("subtitle"), sized ? formatBytes(size.toLongLong(), locale) : QString()}});
    }
    return out;
}

} // namespace vel
