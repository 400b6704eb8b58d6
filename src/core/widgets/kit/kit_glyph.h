#pragma once
// The item that draws one glyph of the kit's set (glyph_set.h) at `size` in
// the middle of itself, in `color`. Each glyph is painted anti-aliased once
// per window, pixel size and colours, and every item showing it draws that
// one texture. KitIcon.qml is the component views use; it ties `mirrored`
// to the layout's direction.

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vel {

class KitGlyph : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // What marks cut into a solid glyph show: transparent (the default) cuts
    // through to what lies beneath.
    Q_PROPERTY(QColor knockoutColor READ knockoutColor WRITE setKnockoutColor NOTIFY knockoutColorChanged)
    // The layout reads right to left: glyphs that point along the reading
    // direction are flipped, the others drawn as they are.
    Q_PROPERTY(bool mirrored READ isMirrored WRITE setMirrored NOTIFY mirroredChanged)
    Q_PROPERTY(bool known READ isKnown NOTIFY nameChanged)
public:
    explicit KitGlyph(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    qreal size() const { return m_size; }
    void setSize(qreal size);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor knockoutColor() const { return m_knockout; }
    void setKnockoutColor(const QColor &color);
    bool isMirrored() const { return m_mirrored; }
    void setMirrored(bool mirrored);
    bool isKnown() const;

signals:
    void nameChanged();
    void sizeChanged();
    void colorChanged();
    void knockoutColorChanged();
    void mirroredChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QString m_name;
    qreal m_size = 24;
    QColor m_color = Qt::black;
    QColor m_knockout = Qt::transparent;
    bool m_mirrored = false;
};

} // namespace vel
