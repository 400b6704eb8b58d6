#pragma once
// A rounded rectangle or a circle, filled with a diagonal gradient or with
// the picture of a texture provider (an Image, usually hidden) scaled to
// cover it, with anti-aliased edges. All of them share one pair of shaders
// and draw straight into the window: no offscreen buffer per item, and the
// gradient-filled ones of a screen go out in one draw call.

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QSGTextureProvider;

namespace vel {

class RoundedClip : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool circle READ isCircle WRITE setCircle NOTIFY circleChanged)
    // The corner radius drawn: half the shorter side for a circle, else
    // `radius` limited to it.
    Q_PROPERTY(qreal effectiveRadius READ effectiveRadius NOTIFY effectiveRadiusChanged)
    // A texture provider (a hidden Image, or a ShaderEffectSource for a
    // picture composed of several items); while set, its picture fills the
    // shape (centred, cropped to the shape's aspect) instead of the gradient.
    Q_PROPERTY(QQuickItem *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QColor gradientStart READ gradientStart WRITE setGradientStart NOTIFY gradientChanged)
    Q_PROPERTY(QColor gradientEnd READ gradientEnd WRITE setGradientEnd NOTIFY gradientChanged)
    // Bottom-left to top-right when true, top-left to bottom-right when false.
    Q_PROPERTY(bool gradientRises READ gradientRises WRITE setGradientRises NOTIFY gradientChanged)
public:
    explicit RoundedClip(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool isCircle() const { return m_circle; }
    void setCircle(bool circle);
    qreal effectiveRadius() const;
    QQuickItem *source() const { return m_source; }
    void setSource(QQuickItem *source);
    QColor gradientStart() const { return m_gradientStart; }
    void setGradientStart(const QColor &color);
    QColor gradientEnd() const { return m_gradientEnd; }
    void setGradientEnd(const QColor &color);
    bool gradientRises() const { return m_gradientRises; }
    void setGradientRises(bool rises);

signals:
    void radiusChanged();
    void circleChanged();
    void effectiveRadiusChanged();
    void sourceChanged();
    void gradientChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void releaseResources() override;

private:
    void refreshRadius();
    QSGTextureProvider *watchProvider();

    qreal m_radius = 0;
    bool m_circle = false;
    qreal m_lastEffectiveRadius = 0;
    QPointer<QQuickItem> m_source;
    QColor m_gradientStart = Qt::transparent;
    QColor m_gradientEnd = Qt::transparent;
    bool m_gradientRises = false;
    // Render thread only.
    QPointer<QSGTextureProvider> m_provider;
    int m_nodeKind = 0;
};

} // namespace vel
