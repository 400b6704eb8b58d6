#pragma once
// Textures that many items of one window draw from: one upload per key, not
// one per item. Only touched on the window's render thread (from
// updatePaintNode); the window's textures go when its scene graph goes.

#include <QImage>
#include <QString>

#include <functional>

class QQuickWindow;
class QSGTexture;

namespace vel {

// The texture `key` names in `window`, painted by `paint` the first time it
// is asked for. The window keeps it; callers must not delete it.
QSGTexture *sharedWindowTexture(QQuickWindow *window, const QString &key, const std::function<QImage()> &paint);

} // namespace vel
