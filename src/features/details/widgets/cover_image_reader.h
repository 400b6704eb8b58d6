#pragma once
// Hands the cover a page already shows to the page's palette: once the
// picture is loaded it is read back at the palette's side from the scene,
// so the colours never cost a second download of the cover.

#include "features/details/controllers/cover_palette.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSharedPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickItemGrabResult;

namespace vel {

class CoverImageReader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The loaded picture (ArtworkImage.readyImage); null while none is.
    Q_PROPERTY(QQuickItem *image READ image WRITE setImage NOTIFY changed)
    // The cover address the picture shows (ArtworkImage.artworkUrl): read
    // only while it is the one the palette is for.
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(vel::CoverPaletteBuilder *builder READ builder WRITE setBuilder NOTIFY changed)
public:
    explicit CoverImageReader(QObject *parent = nullptr);
    ~CoverImageReader() override;

    QQuickItem *image() const { return m_image; }
    void setImage(QQuickItem *image);
    QString source() const { return m_source; }
    void setSource(const QString &source);
    CoverPaletteBuilder *builder() const { return m_palette; }
    void setBuilder(CoverPaletteBuilder *builder);

signals:
    void changed();

private:
    void read();

    QPointer<QQuickItem> m_image;
    QString m_source;
    QPointer<CoverPaletteBuilder> m_palette;
    QMetaObject::Connection m_paletteChanges;
    QSharedPointer<QQuickItemGrabResult> m_grab;
    // The picture and source last read, so one picture is read once.
    QPointer<QQuickItem> m_readImage;
    QString m_readSource;
};

} // namespace vel
