#pragma once
// What a media card's preview and quick download do, for the cards' QML: the
// card itself is the context, so an action started from a card whose page
// has gone does nothing visible, and the fly-to-downloads dot starts at it.
// QML singleton `CardActions`.

#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;
class QQuickItem;

namespace vel {

class CardActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static CardActions *create(QQmlEngine *, QJSEngine *);

    // Play on a card of a rail (songs with the songs around them, albums
    // fetched): whether items[index] offers it, and running it.
    Q_INVOKABLE bool hasCardPlay(const QVariantList &items, int index) const;
    Q_INVOKABLE void cardPlay(const QVariantList &items, int index, QQuickItem *card) const;
    // Play on a search result, which also plays films, podcasts and series.
    Q_INVOKABLE bool hasMediaPlay(const QVariantList &items, int index) const;
    Q_INVOKABLE void mediaPlay(const QVariantList &items, int index, QQuickItem *card) const;
    // Whether the preview of items[index] offers Play (songs, albums, films).
    Q_INVOKABLE bool hasPreviewPlay(const QVariantList &items, int index) const;
    Q_INVOKABLE void previewPlay(const QVariantList &items, int index, QQuickItem *card) const;
    // Songs, albums and podcasts download from a card.
    Q_INVOKABLE bool hasDownload(const QVariant &item) const;
    Q_INVOKABLE void download(const QVariant &item, QQuickItem *card) const;
    Q_INVOKABLE void openItem(const QVariant &item) const;

private:
    CardActions() = default;
};

} // namespace vel
