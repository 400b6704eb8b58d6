/*
 * Turns key presses in the item's current window into playback actions. While active, the event
 * filter maps each press to an intent and hands it to the MediaKeyAction built in the constructor,
 * whose hooks seek the controller and report whether a text field has focus. A press is swallowed
 * only when the action says it took it; otherwise it travels on as usual.
 */
#include "media_key_scope.h"

#include "core/playback/control/playback_controller.h"
#include "core/playback/coordinators/seek_debouncer.h"
#include "core/playback/session/media_keys.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace vel {

MediaKeyScope::MediaKeyScope(QQuickItem *parent) : QQuickItem(parent) {
    PlaybackController &playback = demoPlayback();
    MediaKeyAction::Hooks hooks;
    hooks.seekBy = [&playback](Micros offset) {
        // The controller seeks by fraction, so the offset is converted first; without a result
        // nothing is sought.
        if (auto fraction = playbackSeekByFraction(playback.position(), playback.duration(), offset))
            playback.seek(*fraction);
    };
    hooks.textInputHasFocus = [this] { return textInputHasFocus(); };
    m_action = std::make_unique<MediaKeyAction>(playback, std::move(hooks), m_active);
}

MediaKeyScope::~MediaKeyScope() {
    if (m_window) m_window->removeEventFilter(this);
}

void MediaKeyScope::setActive(bool active) {
    if (m_active == active) return;
    m_active = active;
    m_action->setEnabledFlag(active);
    emit activeChanged();
}

void MediaKeyScope::itemChange(ItemChange change, const ItemChangeData &data) {
    if (change == ItemSceneChange) {
        // The old window is let go first, or its keys would still arrive here. data.window is null
        // when the item leaves a scene.
        if (m_window) m_window->removeEventFilter(this);
        m_window = data.window;
        // A window-wide filter sees the keys whichever item has focus.
        if (m_window) m_window->installEventFilter(this);
    }
    QQuickItem::itemChange(change, data);
}

bool MediaKeyScope::textInputHasFocus() const {
    const QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    // inherits() also matches subclasses, and the walk up covers focus on a child inside a text
    // field.
    for (; focused; focused = focused->parentItem()) {
        if (focused->inherits("QQuickTextInput") || focused->inherits("QQuickTextEdit")) return true;
    }
    return false;
}

bool MediaKeyScope::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || !m_active) return QQuickItem::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (const auto intent = mediaKeyIntentFor(key->key(), key->modifiers())) {
        if (m_action->invoke(*intent)) return true;
    }
    return QQuickItem::eventFilter(watched, event);
}

} // namespace vel
