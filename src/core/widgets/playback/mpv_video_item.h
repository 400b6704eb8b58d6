#pragma once
// Shows the video of the libmpv engine: an OpenGL framebuffer item whose
// renderer makes libmpv's render context on the render thread and draws each
// new frame into the item's framebuffer object.

#include "core/playback/mpv_engine.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

namespace vel {

class MpvVideoItem : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vel::MpvVideoController *controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    // libmpv's render API draws with OpenGL: call before the first window
    // exists, or Qt picks another graphics API and the item stays empty.
    static void selectOpenGl();

    MpvVideoController *controller() const { return m_controller; }
    void setController(MpvVideoController *controller);

    Renderer *createRenderer() const override;

signals:
    void controllerChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void syncSurface();

    QPointer<MpvVideoController> m_controller;
    QPointer<MpvVideoController> m_attachedTo;
};

} // namespace vel
