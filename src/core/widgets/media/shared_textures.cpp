#include "shared_textures.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QQuickWindow>
#include <QSGTexture>

namespace vel {
namespace {

// Windows may render on threads of their own, so the table is locked; each
// window's entries are only used by its own render thread.
struct Registry {
    QMutex mutex;
    QHash<QQuickWindow *, QHash<QString, QSGTexture *>> textures;
    QSet<QQuickWindow *> watched;
};

Registry &textureRegistry() {
    static Registry *r = new Registry;
    return *r;
}

void dropWindow(QQuickWindow *window) {
    Registry &r = textureRegistry();
    QHash<QString, QSGTexture *> gone;
    {
        QMutexLocker lock(&r.mutex);
        gone = r.textures.take(window);
    }
    qDeleteAll(gone);
}

} // namespace

QSGTexture *sharedWindowTexture(QQuickWindow *window, const QString &key, const std::function<QImage()> &paint) {
    if (!window) return nullptr;
    Registry &r = textureRegistry();
    {
        QMutexLocker lock(&r.mutex);
        if (QSGTexture *t = r.textures.value(window).value(key)) return t;
        if (!r.watched.contains(window)) {
            r.watched.insert(window);
            // Emitted on the render thread once the window's nodes are gone,
            // so no node still points at these textures.
            QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, window, [window] { dropWindow(window); },
                             Qt::DirectConnection);
            QObject::connect(window, &QObject::destroyed, [window] {
                dropWindow(window);
                QMutexLocker lock(&textureRegistry().mutex);
                textureRegistry().watched.remove(window);
            });
        }
    }
    QSGTexture *texture = window->createTextureFromImage(paint());
    if (!texture) return nullptr;
    QMutexLocker lock(&r.mutex);
    r.textures[window].insert(key, texture);
    return texture;
}

} // namespace vel
