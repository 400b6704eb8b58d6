#pragma once
// One of the line glyphs of media surfaces (kinds, the eye of the view count,
// the card actions), drawn from a 24-unit grid at `size` in the middle of the
// item. Each glyph is painted anti-aliased once per window, pixel size and
// colour, and every item showing it draws that one texture.

#include <QColor>
#include <QPainterPath>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vel {

class VectorGlyph : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Flipped left to right, for right-to-left layouts (a chevron).
    Q_PROPERTY(bool mirrored READ isMirrored WRITE setMirrored NOTIFY mirroredChanged)
public:
    explicit VectorGlyph(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    qreal size() const { return m_size; }
    void setSize(qreal size);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool isMirrored() const { return m_mirrored; }
    void setMirrored(bool mirrored);

    // The outline of glyph `name` on its 24-unit grid (empty for an unknown
    // name) and whether it is painted solid rather than stroked.
    static QPainterPath outline(const QString &name);
    static bool isFilled(const QString &name);

signals:
    void nameChanged();
    void sizeChanged();
    void colorChanged();
    void mirroredChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QString m_name;
    qreal m_size = 24;
    QColor m_color = Qt::black;
    bool m_mirrored = false;
};

} // namespace vel
