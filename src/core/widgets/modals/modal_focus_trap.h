#pragma once
// Keeps keyboard focus inside the top modal. Qt Quick moves Tab focus through
// the whole window (its tab fence is private API), so this item watches the
// window's key events and, while a modal is open, moves Tab and Shift+Tab
// only between the focusable items of that modal, wrapping at its ends. It
// also moves focus into each modal that comes to the top and gives it back to
// the item that had it before the first modal opened; when that item is gone
// by then, to the focus section of its name built anew, else (a deleted row,
// a control bar that hid) to the nearest focus scope around it still shown.
//
// QML: `ModalFocusTrap { scope: topLayer; onEscapeOutside: ... }`

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vel {

class ModalFocusTrap : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *scope READ scope WRITE setScope NOTIFY scopeChanged)
public:
    explicit ModalFocusTrap(QQuickItem *parent = nullptr);
    ~ModalFocusTrap() override;

    QQuickItem *scope() const { return m_scope; }
    void setScope(QQuickItem *scope);

    // The item Tab (forward) or Shift+Tab moves to from `from`, staying inside
    // the scope; none when the scope has nothing focusable.
    Q_INVOKABLE QQuickItem *nextInScope(QQuickItem *from, bool forward) const;
    // The item an arrow moves to from `from`, one step along the same order;
    // none past either end: an arrow stops at the last row where Tab goes
    // round to the first.
    Q_INVOKABLE QQuickItem *stepInScope(QQuickItem *from, bool forward) const;

signals:
    void scopeChanged();
    // Escape was pressed while focus was outside the top modal (it normally
    // reaches the modal itself).
    void escapeOutside();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    bool inScope(QQuickItem *item) const;
    // Inside the host of the modals (this item's parent).
    bool inModals(QQuickItem *item) const;
    void watchWindow(QQuickWindow *window);
    void restoreFocus();

    QPointer<QQuickItem> m_scope;
    QPointer<QQuickItem> m_restore;
    // The focus section of m_restore, and the focus scopes around it,
    // nearest first.
    QString m_restoreSection;
    QList<QPointer<QQuickItem>> m_restoreScopes;
    QPointer<QQuickWindow> m_window;
    // The last item outside the modals that held the focus: a sheet's
    // content may take the focus as it is built, before it becomes the scope.
    QPointer<QQuickItem> m_lastOutside;
    QMetaObject::Connection m_focusWatch;
};

} // namespace vel
