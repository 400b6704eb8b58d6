/*
 * Keeps the latest notice and announces it with one signal, from a single instance that C++ and
 * QML share.
 */
#include "core/notifications/chrome_toasts.h"

#include <QQmlEngine>

namespace vel::chrome {

ChromeToasts &ChromeToasts::instance() {
    static ChromeToasts *toasts = new ChromeToasts();
    return *toasts;
}

ChromeToasts *ChromeToasts::create(QQmlEngine *, QJSEngine *) {
    ChromeToasts *toasts = &instance();
    // Otherwise the QML engine could delete the instance that C++ code still uses.
    QQmlEngine::setObjectOwnership(toasts, QQmlEngine::CppOwnership);
    return toasts;
}

void ChromeToasts::show(const QString &text, Kind kind, Position position) {
    // All three are set before the signal, which carries only the text; listeners read kind and
    // position from the properties.
    m_lastText = text;
    m_lastKind = kind;
    m_lastPosition = position;
    emit requested(text);
}

void ChromeToasts::clear() {
    m_lastText.clear();
    m_lastKind = Information;
    m_lastPosition = Top;
    // An empty text tells listeners that the notice is gone.
    emit requested(QString());
}

} // namespace vel::chrome
