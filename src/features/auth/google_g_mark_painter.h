#pragma once
// Paints the four-colour G of the Google button (GoogleGLogo.qml is the box
// views use). It keeps nothing between paints: the path data are read again
// each time, which at one 18-pixel mark on a sign-in page costs nothing.

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vel {

class GoogleGMarkPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit GoogleGMarkPainter(QQuickItem *parent = nullptr);

    // The mark's 48-unit grid scaled to the shorter side, from the top-left
    // corner.
    void paint(QPainter *painter) override;
};

} // namespace vel
