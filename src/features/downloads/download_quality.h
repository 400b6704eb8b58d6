#pragma once
// The rows of the download quality picker: each offered file's label and its
// size in the interface language. QML singleton `DownloadQualities`.

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vel {

class DownloadQualities : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DownloadQualities *create(QQmlEngine *, QJSEngine *);

    // [{label, url, sizeBytes}] → [{title, subtitle}]; no size, no subtitle.
    Q_INVOKABLE QVariantList rows(const QVariantList &qualities) const;

private:
    DownloadQualities() = default;
};

} // namespace vel
