#pragma once
// Shows the video of the libmpv engine. The render thread keeps libmpv's
// render context and draws each frame one of two ways: straight onto the
// window, before the items above the video, while the item covers the whole
// window as it is (no move, fade, clip or scale); otherwise into a framebuffer
// object of the item's size that the scene then draws like any texture.
// Drawing straight saves a full-window software draw per frame.

#include "core/playback/mpv_engine.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vel {

class MpvVideoItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vel::MpvVideoController *controller READ controller WRITE setController NOTIFY controllerChanged)
    // Whether the video is drawn straight onto the window from the next frame.
    Q_PROPERTY(bool drawsOntoWindow READ drawsOntoWindow NOTIFY drawsOntoWindowChanged)

public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    // libmpv's render API draws with OpenGL: call before the first window
    // exists, or Qt picks another graphics API and the item stays empty.
    static void selectOpenGl();

    MpvVideoController *controller() const { return m_controller; }
    void setController(MpvVideoController *controller);

    bool drawsOntoWindow() const { return m_drawsOntoWindow; }

    // The render thread found the window's framebuffer not to be the target
    // (the item drawn into a layer, or moved by something it cannot see):
    // the item keeps to its own framebuffer from then on.
    void refuseWindowDrawing();

signals:
    void controllerChanged();
    void drawsOntoWindowChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void syncSurface();
    void lookAgain();
    bool coversWindowAsItIs() const;

    QPointer<MpvVideoController> m_controller;
    QPointer<MpvVideoController> m_attachedTo;
    QPointer<QQuickWindow> m_watchedWindow;
    bool m_drawsOntoWindow = false;
    bool m_windowRefused = false;
};

} // namespace vel
