#pragma once
// The enumerations of the user settings. Preferences keep them by value name,
// so the names are part of the stored format: renaming a value silently resets
// every installation that stored it to the default.

#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vel {

// A namespace rather than the service's own enums, so QML can name them
// without the singleton. QML looks lower-case value names up only through their
// enumeration (SettingsEnums.AppThemeMode.dark); the unscoped form is not
// registered at all, since "builtIn" and "askEveryTime" name values of two
// enumerations.
namespace SettingsEnums {
Q_NAMESPACE
QML_ELEMENT
Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

enum class AppThemeMode { light, dark, system };
Q_ENUM_NS(AppThemeMode)

enum class StreamQuality { sd, hd, fhd };
Q_ENUM_NS(StreamQuality)

enum class SubtitleFontSize { small, normal, large };
Q_ENUM_NS(SubtitleFontSize)

enum class DownloadMethod { builtIn, browser, adm, askEveryTime };
Q_ENUM_NS(DownloadMethod)

enum class PlayMethod { builtIn, vlc, mxPlayer, kmPlayer, askEveryTime };
Q_ENUM_NS(PlayMethod)

enum class ExploreLayout { cards, rows };
Q_ENUM_NS(ExploreLayout)

// The glass effect is always off on this platform; the value only travels in
// the root record the application view rebuilds from.
enum class GlassQualityPref { off };
Q_ENUM_NS(GlassQualityPref)
} // namespace SettingsEnums

using SettingsEnums::AppThemeMode;
using SettingsEnums::DownloadMethod;
using SettingsEnums::ExploreLayout;
using SettingsEnums::GlassQualityPref;
using SettingsEnums::PlayMethod;
using SettingsEnums::StreamQuality;
using SettingsEnums::SubtitleFontSize;

// The stored name of a value: exactly the enumerator's spelling.
template<typename E>
QString enumValueName(E value) {
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

// The value a stored name stands for, compared case-sensitively and in full;
// nothing for any other text. QMetaEnum::keyToValue is not used because it also
// accepts scope-qualified spellings that were never written by this client.
template<typename E>
std::optional<E> enumValueFromName(const QString &name) {
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (name == QLatin1String(meta.key(i))) return static_cast<E>(meta.value(i));
    }
    return std::nullopt;
}

// The layout an explore tab shows until the user picks one: the list-like
// tabs ("tracks", "you") as rows, every other tab as cards.
ExploreLayout exploreLayoutDefaultFor(const QString &tabKey);

} // namespace vel
