/*
 * Holds the text decisions behind the update screen, as functions that keep no state between
 * calls. Language codes are matched exactly against "fa"; any other code, "fa-IR" included, takes
 * the non-Persian branch. The two link functions share one URL builder, and note picking relies on
 * the script test below.
 */
#include "app/bootstrap/update_screen_rules.h"

#include "core/build_config.h"
#include "core/format/digits.h"

#include <QRegularExpression>

namespace vel {

namespace {
QString siteLanguage(const QString &languageCode) {
    return languageCode == QLatin1String("fa") ? QStringLiteral("fa") : QStringLiteral("en");
}

QUrl siteUrl(const QString &languageCode, const char *section) {
    // Trailing slashes go first, so the join below puts exactly one between origin and language.
    QString origin = QString::fromLatin1(build::kWebOrigin);
    while (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
    return QUrl(origin + QLatin1Char('/') + siteLanguage(languageCode) + QLatin1Char('/') +
                QString::fromLatin1(section) + QLatin1Char('/'));
}
} // namespace

bool isPersianText(const QString &text) {
    for (const QChar c : text) {
        // Digits and punctuation in these blocks count as well, and one such character decides for
        // the whole text.
        const ushort u = c.unicode();
        if ((u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0xFB50 && u <= 0xFDFF) ||
            (u >= 0xFE70 && u <= 0xFEFF))
            return true;
    }
    return false;
}

std::optional<QString> pickReleaseNotes(const QStringList &notes, const QString &languageCode) {
    QStringList kept;
    for (const QString &note : notes) {
        const QString trimmed = note.trimmed();
        if (!trimmed.isEmpty()) kept.append(trimmed);
    }
    if (kept.isEmpty()) return std::nullopt;
    const bool wantPersian = languageCode == QLatin1String("fa");
    for (const QString &note : kept) {
        if (isPersianText(note) == wantPersian) return note;
    }
    return kept.first();
}

QStringList splitReleaseNotes(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    static const QRegularExpression items(QStringLiteral("\\s*[\\n•]\\s*"));
    static const QRegularExpression sentences(QStringLiteral("(?<=[.!?؟])\\s+"));
    static const QRegularExpression marker(QStringLiteral("^[-*]\\s+"));
    // A single newline or bullet switches sentence splitting off: "A. B.\nC" gives "A. B." and
    // "C". Without either, "A. B." gives "A." and "B.", since the lookbehind leaves the
    // punctuation on its sentence.
    const bool listed = trimmed.contains(QLatin1Char('\n')) || trimmed.contains(QChar(0x2022));
    QStringList out;
    for (QString piece : trimmed.split(listed ? items : sentences)) {
        // The marker needs whitespace after it, so a piece such as "-5 MB" keeps its minus.
        piece.remove(marker);
        piece = piece.trimmed();
        if (!piece.isEmpty()) out.append(piece);
    }
    return out;
}

QString formatUpdateVersion(const SemVer &version, const QString &languageCode) {
    const QString text = version.toString();
    if (languageCode != QLatin1String("fa")) return text;
    const QString core = version.major() + QLatin1Char('.') + version.minor() + QLatin1Char('.') + version.patch();
    QString persian = localizeDigitsForLocale(core, QStringLiteral("fa"));
    persian.replace(QLatin1Char('.'), QChar(0x066B));
    // The cut relies on text beginning with core: for "1.2.3-beta.1" core is 5 characters long, so
    // "-beta.1" is appended untouched.
    return persian + text.mid(core.size());
}

QUrl updateReleasesUrl(const QString &languageCode) { return siteUrl(languageCode, "releases"); }
QUrl updateHelpUrl(const QString &languageCode) { return siteUrl(languageCode, "help"); }

} // namespace vel
