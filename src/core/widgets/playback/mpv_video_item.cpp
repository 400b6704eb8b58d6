#include "mpv_video_item.h"

#include "core/playback/mpv_engine.h"
#include "core/utils/logging.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QtGui/qguiapplication_platform.h>
#include <mpv/render_gl.h>

#include <vector>

namespace vel {

namespace {

void *getProcAddress(void *, const char *name) {
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

// Runs `call` on the UI thread if `target` still exists then. Safe from any
// thread: only the guard is copied here, the object is touched over there.
template<typename T, typename F>
void postTo(const QPointer<T> &target, F call) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, call] {
            if (target) call(target.data());
        },
        Qt::QueuedConnection);
}

// Lives on the render thread, where Qt creates, uses and deletes it with the
// window's OpenGL context current.
class MpvRenderer final : public QQuickFramebufferObject::Renderer {
public:
    explicit MpvRenderer(MpvVideoItem *item) : m_item(item) {}

    ~MpvRenderer() override { freeContext(); }

    // The UI thread is blocked here, so reading the item is safe.
    void synchronize(QQuickFramebufferObject *item) override {
        MpvVideoController *controller = static_cast<MpvVideoItem *>(item)->controller();
        m_wantedController = controller;
        m_wantedHandle = controller ? controller->handle() : MpvHandle();
    }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override {
        ensureContext();
        return new QOpenGLFramebufferObject(size);
    }

    void render() override {
        ensureContext();
        QOpenGLFramebufferObject *fbo = framebufferObject();
        if (!m_context || !fbo) return;
        mpv_opengl_fbo target{static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0};
        // Unflipped: libmpv then draws the way OpenGL stores a texture, bottom
        // row first, which is how Qt shows a framebuffer object item. Flipping
        // is for drawing straight onto a window's default framebuffer.
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_context, params);
        // libmpv leaves its own OpenGL state behind; Qt's renderer assumes its own.
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    static void onUpdate(void *self) {
        // A libmpv thread: only post. The item may be gone by then.
        postTo(static_cast<MpvRenderer *>(self)->m_item, [](MpvVideoItem *item) { item->update(); });
    }

    void ensureContext() {
        if (m_context && m_handle != m_wantedHandle) freeContext(); // another engine, or none
        if (m_context || !m_wantedHandle || m_failedHandle == m_wantedHandle.get()) return;
        if (!QOpenGLContext::currentContext()) return;

        mpv_opengl_init_params init{&getProcAddress, nullptr};
        std::vector<mpv_render_param> params{
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
        };
        // Hardware decoding interop on X11 needs the display connection.
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            if (Display *display = x11->display()) params.push_back({MPV_RENDER_PARAM_X11_DISPLAY, display});
        }
        params.push_back({MPV_RENDER_PARAM_INVALID, nullptr});

        if (const int rc = mpv_render_context_create(&m_context, m_wantedHandle.get(), params.data()); rc < 0) {
            m_context = nullptr;
            m_failedHandle = m_wantedHandle.get(); // do not retry every frame
            qCWarning(lcPlayback) << "libmpv render context could not be created:" << mpv_error_string(rc);
            return;
        }
        m_handle = m_wantedHandle;
        m_notified = m_wantedController;
        mpv_render_context_set_update_callback(m_context, &MpvRenderer::onUpdate, this);
        postTo(m_notified, [](MpvVideoController *c) { c->renderContextCreated(); });
    }

    // libmpv requires the context to go before the core; the handle kept here
    // holds the core until then, and may be the last one to let it go.
    void freeContext() {
        if (m_context) {
            mpv_render_context_set_update_callback(m_context, nullptr, nullptr);
            mpv_render_context_free(m_context);
            m_context = nullptr;
            postTo(m_notified, [](MpvVideoController *c) { c->renderContextFreed(); });
            m_notified.clear();
        }
        m_handle.reset();
    }

    const QPointer<MpvVideoItem> m_item;
    QPointer<MpvVideoController> m_wantedController;
    MpvHandle m_wantedHandle;
    MpvHandle m_handle;
    QPointer<MpvVideoController> m_notified;
    const mpv_handle *m_failedHandle = nullptr;
    mpv_render_context *m_context = nullptr;
};

} // namespace

MpvVideoItem::MpvVideoItem(QQuickItem *parent) : QQuickFramebufferObject(parent) {}

MpvVideoItem::~MpvVideoItem() {
    m_controller.clear();
    syncSurface();
}

void MpvVideoItem::selectOpenGl() { QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL); }

void MpvVideoItem::setController(MpvVideoController *controller) {
    if (m_controller == controller) return;
    if (m_controller) disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    // The renderer lets go of the core at its next frame.
    if (m_controller) connect(m_controller, &QObject::destroyed, this, &QQuickItem::update);
    syncSurface();
    update();
    emit controllerChanged();
}

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const {
    // Called on the render thread while the UI thread waits.
    return new MpvRenderer(const_cast<MpvVideoItem *>(this));
}

void MpvVideoItem::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickFramebufferObject::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged) syncSurface();
}

// The engine waits for a render context before loading a video only while a
// visible item in a window wants one.
void MpvVideoItem::syncSurface() {
    MpvVideoController *wanted = window() && isVisible() ? m_controller.data() : nullptr;
    if (m_attachedTo == wanted) return;
    if (m_attachedTo) m_attachedTo->detachSurface();
    m_attachedTo = wanted;
    if (m_attachedTo) m_attachedTo->attachSurface();
}

} // namespace vel
