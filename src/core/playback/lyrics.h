#pragma once
// Synced lyrics in the LRC text format: "[mm:ss.xx]text" lines, several time
// tags per line allowed, and an "[offset:±ms]" tag that shifts every line.

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>

namespace vel {

class LyricLine {
    Q_GADGET
    Q_PROPERTY(qint64 timeMs READ timeMs CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)

public:
    // Time from the start of the track.
    std::chrono::microseconds time{0};
    QString text;

    qint64 timeMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(time).count(); }
    bool operator==(const LyricLine &) const = default;
};

// The lines of `text`, earliest first. Never fails: whatever is not LRC yields
// no line.
QList<LyricLine> parseLrc(const QString &text);

} // namespace vel
