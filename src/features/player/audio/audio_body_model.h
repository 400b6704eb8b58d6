#pragma once
// The audio body's own state: whether the lyrics replace the artwork (reset
// for every new item), which transport extras its kind gets, and the repeat
// cycle.

#include "core/models/media_kind.h"
#include "core/playback/queue/queue_enums.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vel {

class AudioBodyModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY changed)
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(bool hasLyrics READ hasLyrics WRITE setHasLyrics NOTIFY changed)
    Q_PROPERTY(bool showLyrics READ showLyrics NOTIFY changed)
    // The lyrics stand in place of the artwork: asked for and there are lines.
    Q_PROPERTY(bool lyricsShown READ lyricsShown NOTIFY changed)
    // Songs and albums get shuffle and repeat.
    Q_PROPERTY(bool hasShuffleAndRepeat READ hasShuffleAndRepeat NOTIFY changed)

public:
    using QObject::QObject;

    QString itemId() const { return m_itemId; }
    void setItemId(const QString &id);
    int kind() const { return int(m_kind); }
    void setKind(int kind);
    bool hasLyrics() const { return m_hasLyrics; }
    void setHasLyrics(bool has);
    bool showLyrics() const { return m_showLyrics; }
    bool lyricsShown() const { return m_showLyrics && m_hasLyrics; }
    bool hasShuffleAndRepeat() const { return m_kind == MediaKind::Song || m_kind == MediaKind::Album; }

    Q_INVOKABLE void toggleLyrics();

    // off → all → one → off.
    static RepeatMode nextRepeatMode(RepeatMode mode);

signals:
    void changed();

private:
    QString m_itemId;
    MediaKind m_kind = MediaKind::Song;
    bool m_hasLyrics = false;
    bool m_showLyrics = false;
};

} // namespace vel
