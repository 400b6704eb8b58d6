#pragma once
// Whether the user drives the interface with keys (keyboard, remote) or with a
// pointer, which arrow steps forward in reading order, and which keys
// activate. The focus system places focus on its own only for key users and
// on televisions, so a mouse user never sees a focus frame appear unasked.

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

class FormFactorScope;

// The last kind of input, recorded from every event the application receives.
// QML: `InputModality.isKeyDriven`, `InputModality.dpadPlacementAllowed`.
class InputModality : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isKeyDriven READ isKeyDriven NOTIFY changed)
    Q_PROPERTY(bool dpadPlacementAllowed READ dpadPlacementAllowed NOTIFY changed)
    // The pointer moved since the last key press: a hover is then the
    // person's, not a page scrolling by keys under a resting pointer, and
    // may raise a tooltip.
    Q_PROPERTY(bool pointerMoved READ pointerMoved NOTIFY pointerMovedChanged)
public:
    // Does not watch any events; instance() does.
    explicit InputModality(FormFactorScope &formFactor, QObject *parent = nullptr);
    // The process-wide instance; on first use it starts watching the
    // application's input events.
    static InputModality &instance();
    static InputModality *create(QQmlEngine *, QJSEngine *);

    // The last recorded kind; before any input, key-driven: a desktop's
    // focus highlight starts in keyboard mode, so a person who starts on the
    // keys finds the focus shown, and the first pointer press hides it.
    bool isKeyDriven() const { return m_keyDriven.value_or(kKeyDrivenBeforeInput); }
    static constexpr bool kKeyDrivenBeforeInput = true;
    // On a television always; elsewhere while the user drives with keys.
    bool dpadPlacementAllowed() const;

    // A key went down (not a repeat).
    void recordKeyDown();
    // A pointer went down, scrolled or started a pinch or pan.
    void recordPointerDown();
    bool pointerMoved() const { return m_pointerMoved; }
    // How many times the person has pressed a key or a pointer so far, each
    // press counted once, as it reaches a window. Work that was scheduled
    // before a press compares it to know whether the person acted meanwhile.
    quint64 pressCount() const { return m_pressCount; }
    // The pointer moved to `globalPosition` (the same place again is no move).
    void recordPointerMove(QPointF globalPosition);

    // Starts recording from every event the application receives. Nothing is
    // consumed.
    void watchApplication();
    // Back to knowing no input, as at start-up (a test that starts the app
    // anew in one process).
    void forgetInput();

signals:
    void changed();
    void pointerMovedChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void set(bool keyDriven);

    FormFactorScope &m_formFactor;
    std::optional<bool> m_keyDriven;
    bool m_pointerMoved = true;
    std::optional<QPointF> m_pointerAt;
    bool m_watching = false;
    quint64 m_pressCount = 0;
};

// Of the process-wide instances.
bool dpadPlacementAllowed();

// Enter, Numpad Enter, Select and Space. (Game pads reach Qt through no key
// events, so their A button cannot be listed.)
bool isDpadActivateKey(int key);
// An activate key pressed alone: Control, Shift, Alt or Meta held makes it
// some other command (the keypad's own flag does not count).
bool isDpadActivation(int key, Qt::KeyboardModifiers modifiers);

// +1 when the arrow moves to the next element in reading order, -1 to the
// previous one, 0 for any key that is not a left or right arrow. In a
// right-to-left layout the left arrow is the one that moves forward.
int readingStepForArrow(int key, bool rightToLeft);
// In the direction of the language in force (Persian reads right to left).
int readingStepForArrowIn(int key);
// The arrow as a left-to-right layout would read it: Left and Right swap in a
// right-to-left layout, every other key is itself.
int arrowKeyInLayout(int key, bool rightToLeft);

// QML: `DpadKeys.readingStep(event.key)` and friends.
class DpadKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DpadKeys *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE bool isActivateKey(int key) const { return isDpadActivateKey(key); }
    // An activate key with no modifier held (`modifiers` of a key event).
    Q_INVOKABLE bool isActivation(int key, int modifiers) const {
        return isDpadActivation(key, Qt::KeyboardModifiers(modifiers));
    }
    // In the direction of the language in force.
    Q_INVOKABLE int readingStep(int key) const { return readingStepForArrowIn(key); }
    // In a given direction, for rows that are not mirrored with the language.
    Q_INVOKABLE int readingStepIn(int key, bool rightToLeft) const { return readingStepForArrow(key, rightToLeft); }
    Q_INVOKABLE int keyInLayout(int key) const;

private:
    DpadKeys() = default;
};

} // namespace vel
