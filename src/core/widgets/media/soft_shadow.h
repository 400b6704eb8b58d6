#pragma once
// The soft shadow a rounded rectangle casts: the shape, moved by an offset and
// blurred. The blur is worked out once per corner radius, blur and colour and
// kept as a small texture of one corner and its edges, which is stretched to
// any size; nothing is blurred while drawing. When the caster is opaque, the
// part of the shadow it hides is not drawn at all.

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vel {

class SoftShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The caster's corner radius; the item's own rectangle is the caster's.
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
    // The blur radius: the standard deviation of the blur is 0.57735 of it
    // plus half a pixel.
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY shapeChanged)
    Q_PROPERTY(qreal offsetX READ offsetX WRITE setOffsetX NOTIFY shapeChanged)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    // The caster covers its whole rounded rectangle with opaque paint, so the
    // shadow under it need not be drawn.
    Q_PROPERTY(bool casterOpaque READ casterOpaque WRITE setCasterOpaque NOTIFY shapeChanged)
public:
    explicit SoftShadow(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    qreal offsetX() const { return m_offsetX; }
    void setOffsetX(qreal offset);
    qreal offsetY() const { return m_offsetY; }
    void setOffsetY(qreal offset);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool casterOpaque() const { return m_casterOpaque; }
    void setCasterOpaque(bool opaque);

    // The blur's standard deviation for a blur radius.
    static qreal sigmaFor(qreal blur);
    // The tile the shadow is stretched from, `scale` texels per logical
    // pixel: a shadow of a square whose corners and straight edges are all
    // there, with its middle texel row and column the stretched part. `half`
    // is the logical distance from the tile's outer edge to that middle.
    static QImage paintTile(qreal radius, qreal blur, const QColor &color, qreal scale, int *half);

signals:
    void shapeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    template <typename T> void assign(T &field, const T &value);

    qreal m_radius = 0;
    qreal m_blur = 0;
    qreal m_offsetX = 0;
    qreal m_offsetY = 0;
    QColor m_color = Qt::black;
    bool m_casterOpaque = false;
};

} // namespace vel
