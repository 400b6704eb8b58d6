#pragma once
// Paints the brand mark fitted into its box, and the band of light the
// splash passes over it, masked by the mark's own pixels.

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vel {

class VelMarkItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // 0 and 1 put the band wholly outside the mark; it crosses in between.
    Q_PROPERTY(qreal sweep READ sweep WRITE setSweep NOTIFY sweepChanged)
public:
    explicit VelMarkItem(QQuickItem *parent = nullptr);

    qreal sweep() const { return m_sweep; }
    void setSweep(qreal sweep);

    void paint(QPainter *painter) override;

signals:
    void sweepChanged();

private:
    qreal m_sweep = 0;
};

} // namespace vel
