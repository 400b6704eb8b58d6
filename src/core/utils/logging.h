#pragma once
// Logging categories, one per area, and the fixed-prefix console lines that
// background failures are reported with.

#include <QLoggingCategory>
#include <QString>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcApi)        // "vel.api": API retries and failures
Q_DECLARE_LOGGING_CATEGORY(lcStorage)    // "vel.storage"
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)   // "vel.playback"
Q_DECLARE_LOGGING_CATEGORY(lcDownloads)  // "vel.downloads"
Q_DECLARE_LOGGING_CATEGORY(lcBootstrap)  // "vel.bootstrap"
Q_DECLARE_LOGGING_CATEGORY(lcAuth)       // "vel.auth"
Q_DECLARE_LOGGING_CATEGORY(lcUi)         // "vel.ui"
Q_DECLARE_LOGGING_CATEGORY(lcPerf)       // "vel.perf": launch marks and timings
Q_DECLARE_LOGGING_CATEGORY(lcEmulator)   // "vel.emulator"

namespace vel {

// A console line keeps what a client error report keeps of a text: its
// first line up to kConsoleMessageChars, what follows (a stack trace) up to
// kConsoleStackChars, never splitting a character. A caller's careless or a
// server's hostile text cannot flood the console.
inline constexpr qsizetype kConsoleMessageChars = 2000;
inline constexpr qsizetype kConsoleStackChars = 8000;
QString shortenedForConsole(const QString &line);

// Writes `prefix` followed by `message`, scrubbed of secrets
// (scrubClientErrorText), as one line on the debug console, shortened as
// above. Still, never put a token, password, PIN or signed URL in `message`.
void printWithPrefix(const QString &prefix, const QString &message);

// Tests capture the printed lines; nullptr restores the console.
using PrintSink = std::function<void(const QString &line)>;
void setPrintSink(PrintSink sink);

} // namespace vel
