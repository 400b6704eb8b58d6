/*
 * Turns the application's input events into a key-or-pointer state and maps arrow keys to reading
 * order. The event filter sorts events into the record functions, which update the state and
 * signal only when a visible value changes. Events are observed and passed on. The key helpers
 * keep no state; those without a direction argument ask for the current language on each call.
 */
#include "core/focus/input_modality.h"

#include "core/focus/form_factor.h"
#include "core/l10n/app_language.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QQmlEngine>

namespace vel {

InputModality::InputModality(FormFactorScope &formFactor, QObject *parent)
    : QObject(parent), m_formFactor(formFactor) {
    // dpadPlacementAllowed() also depends on isTv, so a form factor change is passed on as
    // changed(); otherwise QML bindings to it would go stale.
    connect(&m_formFactor, &FormFactorScope::isTvChanged, this, &InputModality::changed);
}

InputModality &InputModality::instance() {
    static InputModality *object = [] {
        auto *modality = new InputModality(formFactor());
        modality->watchApplication();
        return modality;
    }();
    return *object;
}

InputModality *InputModality::create(QQmlEngine *, QJSEngine *) {
    InputModality *object = &instance();
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

bool InputModality::dpadPlacementAllowed() const { return m_formFactor.isTv() || isKeyDriven(); }

void InputModality::recordKeyDown() {
    set(true);
    if (m_pointerMoved) {
        m_pointerMoved = false;
        emit pointerMovedChanged();
    }
}

void InputModality::recordPointerDown() {
    set(false);
    if (!m_pointerMoved) {
        m_pointerMoved = true;
        emit pointerMovedChanged();
    }
}

// The first report only sets the starting position. With (10,10) stored after a key press, another
// (10,10) does nothing, while (11,10) raises the flag. A move leaves isKeyDriven() as it was; that
// takes a press, wheel turn or gesture.
void InputModality::recordPointerMove(QPointF globalPosition) {
    const bool moved = m_pointerAt && *m_pointerAt != globalPosition;
    m_pointerAt = globalPosition;
    if (moved && !m_pointerMoved) {
        m_pointerMoved = true;
        emit pointerMovedChanged();
    }
}

// Compares the effective value, not the stored optional: a first key press stays at the default
// true and is silent, while a first pointer press goes from true to false and signals.
void InputModality::set(bool keyDriven) {
    const bool before = isKeyDriven();
    m_keyDriven = keyDriven;
    if (isKeyDriven() != before) emit changed();
}

void InputModality::forgetInput() {
    const bool before = isKeyDriven();
    m_keyDriven.reset();
    if (isKeyDriven() != before) emit changed();
}

void InputModality::watchApplication() {
    // Without an application object m_watching stays false, so a later call can still install the
    // filter. instance() makes this call only once, on its first use.
    if (m_watching || !QCoreApplication::instance()) return;
    m_watching = true;
    QCoreApplication::instance()->installEventFilter(this);
}

bool InputModality::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        // The same event reaches the filter again for each item it is
        // delivered to; the window sees it once.
        if (watched->isWindowType()) ++m_pressCount;
        break;
    default:
        break;
    }
    // Runs for each delivery of an event, which is harmless because recording the same press twice
    // changes nothing further. The count above is already raised when these calls emit their
    // signals.
    switch (event->type()) {
    case QEvent::KeyPress:
        // Repeats of a held key are skipped, so they cannot switch back to key-driven after a
        // pointer press made meanwhile.
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat()) recordKeyDown();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        recordPointerDown();
        break;
    case QEvent::MouseMove:
        // Only what the window system reports: the hover Qt Quick makes up
        // each frame for items moving under a still pointer is no move.
        if (watched->isWindowType()) recordPointerMove(static_cast<QMouseEvent *>(event)->globalPosition());
        break;
    case QEvent::NativeGesture:
        if (static_cast<QNativeGestureEvent *>(event)->gestureType() == Qt::BeginNativeGesture) recordPointerDown();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool dpadPlacementAllowed() { return InputModality::instance().dpadPlacementAllowed(); }

bool isDpadActivateKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
    case Qt::Key_Space:
        return true;
    default:
        return false;
    }
}

bool isDpadActivation(int key, Qt::KeyboardModifiers modifiers) {
    constexpr Qt::KeyboardModifiers held = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;
    return isDpadActivateKey(key) && !(modifiers & held);
}

// The key is first mapped to its left-to-right meaning, so one table serves both directions: with
// rightToLeft, Key_Left becomes Key_Right and gives 1, while Key_Up stays itself and gives 0.
int readingStepForArrow(int key, bool rightToLeft) {
    switch (arrowKeyInLayout(key, rightToLeft)) {
    case Qt::Key_Right: return 1;
    case Qt::Key_Left: return -1;
    default: return 0;
    }
}

int readingStepForArrowIn(int key) { return readingStepForArrow(key, appLanguage().isPersian()); }

int arrowKeyInLayout(int key, bool rightToLeft) {
    if (!rightToLeft) return key;
    if (key == Qt::Key_Left) return Qt::Key_Right;
    if (key == Qt::Key_Right) return Qt::Key_Left;
    return key;
}

DpadKeys *DpadKeys::create(QQmlEngine *, QJSEngine *) {
    static DpadKeys *object = new DpadKeys();
    // The static object is shared by all callers, so the QML engine must not take ownership and
    // delete it.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

int DpadKeys::keyInLayout(int key) const { return arrowKeyInLayout(key, appLanguage().isPersian()); }

} // namespace vel
