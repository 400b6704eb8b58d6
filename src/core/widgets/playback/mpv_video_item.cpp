#include "mpv_video_item.h"

#include "core/playback/mpv_engine.h"
#include "core/utils/logging.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGSimpleTextureNode>
#include <QtGui/qguiapplication_platform.h>
#include <QtQuick/qsgtexture_platform.h>
#include <mpv/render_gl.h>

#include <memory>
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

// libmpv's render context. Lives on the render thread, where Qt creates, uses
// and deletes it with the window's OpenGL context current.
class MpvRenderContext {
public:
    explicit MpvRenderContext(const QPointer<MpvVideoItem> &item) : m_item(item) {}
    ~MpvRenderContext() { freeContext(); }
    MpvRenderContext(const MpvRenderContext &) = delete;
    MpvRenderContext &operator=(const MpvRenderContext &) = delete;

    // The UI thread is blocked here, so reading the item is safe.
    void synchronize(MpvVideoController *controller) {
        m_wantedController = controller;
        m_wantedHandle = controller ? controller->handle() : MpvHandle();
    }

    bool ensure() {
        if (m_context && m_handle != m_wantedHandle) freeContext(); // another engine, or none
        if (m_context) return true;
        if (!m_wantedHandle || m_failedHandle == m_wantedHandle.get()) return false;
        if (!QOpenGLContext::currentContext()) return false;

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
            return false;
        }
        m_handle = m_wantedHandle;
        m_notified = m_wantedController;
        mpv_render_context_set_update_callback(m_context, &MpvRenderContext::onUpdate, this);
        postTo(m_notified, [](MpvVideoController *c) { c->renderContextCreated(); });
        return true;
    }

    // `flipY` for a window's own framebuffer, whose rows OpenGL keeps bottom
    // first; a framebuffer object shown as a texture is drawn unflipped.
    void render(int framebuffer, QSize size, bool flipY) {
        if (!m_context) return;
        mpv_opengl_fbo target{framebuffer, size.width(), size.height(), 0};
        int flip = flipY ? 1 : 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flip},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_context, params);
    }

private:
    static void onUpdate(void *self) {
        // A libmpv thread: only post. The item may be gone by then.
        postTo(static_cast<MpvRenderContext *>(self)->m_item, [](MpvVideoItem *item) { item->update(); });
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

// Draws the picture straight onto the window, in its place among the items:
// what lies under the video is overdrawn, what lies above draws over it.
class WindowDrawNode final : public QSGRenderNode {
public:
    WindowDrawNode(MpvRenderContext &context, QPointer<MpvVideoItem> item) : m_context(context), m_item(std::move(item)) {}

    void setArea(QRectF rect, QSize windowPixels) {
        m_rect = rect;
        m_windowPixels = windowPixels;
    }

    void render(const RenderState *) override {
        QOpenGLContext *gl = QOpenGLContext::currentContext();
        if (!gl || !m_context.ensure()) return;
        QOpenGLFunctions *f = gl->functions();
        GLint bound = 0;
        f->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        // libmpv fills its whole target: only right when the target is the
        // window and nothing clips or fades the item on the way there. (The
        // node's matrix cannot be asked here: Qt 6.4 hands the render pass a
        // stale one; the item checks its placement before each frame.)
        const bool plain = GLuint(bound) == gl->defaultFramebufferObject() && !clipList() && inheritedOpacity() >= 1.0;
        if (!plain) {
            if (!m_refused) {
                m_refused = true;
                postTo(m_item, [](MpvVideoItem *item) { item->refuseWindowDrawing(); });
            }
            return;
        }
        // libmpv sets its own viewport, blending and scissor for each pass but
        // takes depth, stencil and face culling to be off.
        f->glDisable(GL_DEPTH_TEST);
        f->glDisable(GL_STENCIL_TEST);
        f->glDisable(GL_SCISSOR_TEST);
        f->glDisable(GL_CULL_FACE);
        m_context.render(bound, m_windowPixels, true);
        QQuickOpenGLUtils::resetOpenGLState();
    }

    StateFlags changedStates() const override {
        return DepthState | StencilState | ScissorState | ColorState | BlendState | CullState | ViewportState |
               RenderTargetState;
    }

    RenderingFlags flags() const override { return BoundedRectRendering | OpaqueRendering; }
    QRectF rect() const override { return m_rect; }

private:
    MpvRenderContext &m_context;
    const QPointer<MpvVideoItem> m_item;
    QRectF m_rect;
    QSize m_windowPixels;
    bool m_refused = false;
};

// The item's node. It owns the render context across both ways of drawing,
// so switching between them neither recreates libmpv's video output nor
// shows a frame without the picture. Deleted by the scene graph on the
// render thread.
class MpvVideoNode final : public QObject, public QSGNode {
public:
    MpvVideoNode(QQuickWindow *window, QPointer<MpvVideoItem> item) : m_window(window), m_item(item), m_context(item) {
        // The framebuffer is drawn before the window's pass begins.
        connect(window, &QQuickWindow::beforeRendering, this, &MpvVideoNode::renderFramebuffer, Qt::DirectConnection);
    }

    ~MpvVideoNode() override {
        // The children go first: the texture node points at the texture.
        removeAllChildNodes();
        delete m_drawNode;
        delete m_textureNode;
    }

    // On the render thread while the UI thread waits.
    void synchronize(MpvVideoItem *item, bool ontoWindow) {
        m_context.synchronize(item->controller());
        const qreal ratio = m_window->effectiveDevicePixelRatio();
        if (ontoWindow) {
            useWindowDrawing(item->boundingRect(), (QSizeF(m_window->size()) * ratio).toSize());
        } else {
            useFramebuffer(item->boundingRect(), (item->size() * ratio).toSize(), item->smooth());
        }
    }

private:
    void useWindowDrawing(QRectF rect, QSize windowPixels) {
        if (m_textureNode && m_textureNode->parent()) removeChildNode(m_textureNode);
        delete m_textureNode;
        m_textureNode = nullptr;
        m_texture.reset();
        m_fbo.reset();
        if (!m_drawNode) {
            m_drawNode = new WindowDrawNode(m_context, m_item);
            m_drawNode->setFlag(OwnedByParent, false);
        }
        if (!m_drawNode->parent()) appendChildNode(m_drawNode);
        m_drawNode->setArea(rect, windowPixels);
        m_drawNode->markDirty(DirtyMaterial);
    }

    void useFramebuffer(QRectF rect, QSize pixels, bool smooth) {
        if (m_drawNode && m_drawNode->parent()) removeChildNode(m_drawNode);
        delete m_drawNode;
        m_drawNode = nullptr;
        pixels = pixels.expandedTo(QSize(1, 1));
        if (!m_fbo || m_fbo->size() != pixels) {
            if (m_textureNode && m_textureNode->parent()) removeChildNode(m_textureNode);
            delete m_textureNode;
            m_textureNode = nullptr;
            m_texture.reset();
            m_fbo.reset();
            if (!m_context.ensure()) return; // no engine yet: nothing to show
            m_fbo = std::make_unique<QOpenGLFramebufferObject>(pixels);
            m_texture.reset(QNativeInterface::QSGOpenGLTexture::fromNative(m_fbo->texture(), m_window, pixels));
        }
        if (!m_textureNode) {
            m_textureNode = new QSGSimpleTextureNode;
            m_textureNode->setFlag(OwnedByParent, false);
        }
        m_textureNode->setTexture(m_texture.get());
        m_textureNode->setRect(rect);
        m_textureNode->setFiltering(smooth ? QSGTexture::Linear : QSGTexture::Nearest);
        if (!m_textureNode->parent()) appendChildNode(m_textureNode);
        // Every sync follows an update of the item: a new frame, a new size,
        // or a switch from drawing onto the window, when the framebuffer
        // holds no current picture.
        m_framebufferPending = true;
    }

    void renderFramebuffer() {
        if (!m_framebufferPending || !m_fbo) return;
        m_framebufferPending = false;
        if (!m_context.ensure()) return;
        m_window->beginExternalCommands();
        m_context.render(int(m_fbo->handle()), m_fbo->size(), false);
        // libmpv leaves its own OpenGL state behind; Qt's renderer assumes its own.
        QQuickOpenGLUtils::resetOpenGLState();
        m_window->endExternalCommands();
        if (m_textureNode) m_textureNode->markDirty(DirtyMaterial);
    }

    QQuickWindow *const m_window;
    const QPointer<MpvVideoItem> m_item;
    MpvRenderContext m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
    std::unique_ptr<QSGTexture> m_texture;
    QSGSimpleTextureNode *m_textureNode = nullptr;
    WindowDrawNode *m_drawNode = nullptr;
    bool m_framebufferPending = false;
};

} // namespace

MpvVideoItem::MpvVideoItem(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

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

QSGNode *MpvVideoItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    // The render thread, with the UI thread blocked: reading the item is safe.
    auto *node = static_cast<MpvVideoNode *>(old);
    if (!node) node = new MpvVideoNode(window(), this);
    node->synchronize(this, m_drawsOntoWindow && coversWindowAsItIs());
    return node;
}

// Whether what libmpv draws over the whole window is exactly this item: three
// corners landing on the window's own pin down any move, scale, turn or
// mirroring on the way up; and no ancestor clips or fades it.
bool MpvVideoItem::coversWindowAsItIs() const {
    const QQuickWindow *w = window();
    if (!w) return false;
    const qreal right = width(), bottom = height();
    if (mapToScene(QPointF(0, 0)) != QPointF(0, 0) || mapToScene(QPointF(right, 0)) != QPointF(w->width(), 0) ||
        mapToScene(QPointF(right, bottom)) != QPointF(w->width(), w->height()))
        return false;
    for (const QQuickItem *item = this; item; item = item->parentItem()) {
        if (item->opacity() < 1.0 || item->clip()) return false;
    }
    return true;
}

// Before each frame of the window: anything up the tree may have moved,
// faded or clipped the item since the last one.
void MpvVideoItem::lookAgain() {
    const bool onto = coversWindowAsItIs() && !m_windowRefused;
    if (onto == m_drawsOntoWindow) return;
    m_drawsOntoWindow = onto;
    update();
    emit drawsOntoWindowChanged();
}

void MpvVideoItem::refuseWindowDrawing() {
    m_windowRefused = true;
    lookAgain();
}

void MpvVideoItem::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged) syncSurface();
    if (change == ItemSceneChange) {
        if (m_watchedWindow) disconnect(m_watchedWindow, nullptr, this, nullptr);
        m_watchedWindow = value.window;
        // A walk up a few items per frame; no signal of an ancestor is needed.
        if (m_watchedWindow) connect(m_watchedWindow, &QQuickWindow::afterAnimating, this, &MpvVideoItem::lookAgain);
    }
}

void MpvVideoItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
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
