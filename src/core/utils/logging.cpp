/*
 * Routes background failure lines to one place: the message is scrubbed, joined to its prefix,
 * shortened, then given to the installed sink or, without one, to qDebug.
 */
#include "core/utils/logging.h"

#include "core/utils/secret_scrub.h"

#include <QDebug>

Q_LOGGING_CATEGORY(lcApi, "vel.api")
Q_LOGGING_CATEGORY(lcStorage, "vel.storage")
Q_LOGGING_CATEGORY(lcPlayback, "vel.playback")
Q_LOGGING_CATEGORY(lcDownloads, "vel.downloads")
Q_LOGGING_CATEGORY(lcBootstrap, "vel.bootstrap")
Q_LOGGING_CATEGORY(lcAuth, "vel.auth")
Q_LOGGING_CATEGORY(lcUi, "vel.ui")
Q_LOGGING_CATEGORY(lcPerf, "vel.perf")
Q_LOGGING_CATEGORY(lcEmulator, "vel.emulator")

namespace vel {
namespace {
// Constructed on first use, so a call during another file's static initialisation still finds a
// valid, empty sink.
PrintSink &sink() {
    static PrintSink s;
    return s;
}
} // namespace

QString shortenedForConsole(const QString &line) {
    const auto cut = [](QStringView text, qsizetype limit) {
        if (text.size() <= limit) return text;
        // With a limit of 2000, a high surrogate at index 1999 has its low half outside, so only
        // 1999 units are kept.
        return text.left(text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit);
    };
    const qsizetype lineEnd = line.indexOf(QLatin1Char('\n'));
    if (lineEnd < 0) return line.size() <= kConsoleMessageChars ? line : cut(line, kConsoleMessageChars).toString();
    // The newline counts towards neither limit: a break at index 10 in 8011 characters leaves
    // exactly 8000, returned unchanged.
    if (lineEnd <= kConsoleMessageChars && line.size() - lineEnd - 1 <= kConsoleStackChars) return line;
    QString out = cut(QStringView(line).left(lineEnd), kConsoleMessageChars).toString();
    out += QLatin1Char('\n');
    out += cut(QStringView(line).mid(lineEnd + 1), kConsoleStackChars);
    return out;
}

// Scrubbing comes before shortening because a secret cut in half might no longer be recognised.
// The prefix is not scrubbed, yet counts towards the first line's limit.
void printWithPrefix(const QString &prefix, const QString &message) {
    // Failures carry what the failing call was given; what a caller forgot
    // to leave out is taken out here.
    const QString line = shortenedForConsole(prefix + scrubClientErrorText(message));
    if (auto &s = sink()) {
        s(line);
        return;
    }
    // Without noquote, qDebug would quote the string and escape a stack trace's line breaks.
    qDebug().noquote() << line;
}

void setPrintSink(PrintSink s) {
    sink() = std::move(s);
}

} // namespace vel
