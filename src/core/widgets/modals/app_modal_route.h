#pragma once
// One open modal: a sheet, a dialog, an action sheet or a popup menu. The
// route owns everything about the modal that is not drawing: its name for
// screen readers, whether the barrier closes it, its open/close animation
// value, the drag of a sheet, and its result. It is also the caller's handle:
// `finished(result)` (and `then(callback)` in QML, `future()` in C++) report
// the value it was popped with, undefined when it was dismissed.
//
// QML (uncreatable; ModalController makes them):
//   kind title barrierDismissible barrierTint barrierLabel autofocusContent
//   enterMs exitMs value easedValue reversing dragging isTop done result
//   pop(result) dismiss() barrierTapped() then(callback)
//   AppSheetRoute:       content properties sheetTitle hasTitle floating
//                        maxWidth actions cancelLabel dragUpdate(dy, height)
//                        dragEnd(velocity)
//   AppDialogRoute:      message actions
//   AppPopupMenuRoute:   anchorRect rightToLeft items menuWidth focusIndex

#include "core/utils/shared_future.h"
#include "core/widgets/kit/kit_enums.h"

#include <QColor>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QRectF>
#include <QVariant>
#include <QVariantAnimation>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vel {

class AppModalRoute : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Modals are opened through ModalController")
    Q_PROPERTY(vel::KitEnums::ModalKind kind READ kind CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool barrierDismissible READ barrierDismissible CONSTANT)
    Q_PROPERTY(QColor barrierTint READ barrierTint CONSTANT)
    Q_PROPERTY(QString barrierLabel READ barrierLabel CONSTANT)
    Q_PROPERTY(bool autofocusContent READ autofocusContent CONSTANT)
    Q_PROPERTY(int enterMs READ enterMs CONSTANT)
    Q_PROPERTY(int exitMs READ exitMs CONSTANT)
    Q_PROPERTY(qreal value READ value NOTIFY valueChanged)
    Q_PROPERTY(qreal easedValue READ easedValue NOTIFY valueChanged)
    Q_PROPERTY(bool reversing READ reversing NOTIFY valueChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
    Q_PROPERTY(bool isTop READ isTop NOTIFY isTopChanged)
    Q_PROPERTY(bool done READ done NOTIFY finished)
    Q_PROPERTY(QVariant result READ result NOTIFY finished)

public:
    struct Options {
        ModalKind kind = ModalKind::sheet;
        QString title;
        bool barrierDismissible = false;
        QColor barrierTint = QColor::fromRgba(0x8C000000);
        bool autofocusContent = true;
        // Fixed when the modal opens: a later change of the reduced-motion
        // request affects only modals opened after it.
        int enterMs = 220;
        int exitMs = 180;
    };

    explicit AppModalRoute(const Options &options, QObject *parent = nullptr);
    ~AppModalRoute() override;

    ModalKind kind() const { return m_options.kind; }
    QString title() const { return m_options.title; }
    bool barrierDismissible() const { return m_options.barrierDismissible; }
    QColor barrierTint() const { return m_options.barrierTint; }
    QString barrierLabel() const;
    bool autofocusContent() const { return m_options.autofocusContent; }
    int enterMs() const { return m_options.enterMs; }
    int exitMs() const { return m_options.exitMs; }

    // The animation's own value, 0 (closed) to 1 (open).
    qreal value() const { return m_value; }
    // The value through the modal entrance curve (linear while dragging).
    qreal easedValue() const;
    bool reversing() const { return m_reversing; }
    bool dragging() const { return m_dragging; }
    bool isTop() const { return m_isTop; }
    bool done() const { return m_done; }
    QVariant result() const { return m_result; }
    // For C++ callers: completes with the result when the route is popped.
    SharedFuture<QVariant> future() const { return m_future; }

    // Closes the modal with `result`; later calls do nothing.
    Q_INVOKABLE void pop(const QVariant &result = QVariant());
    // The dismiss intent (Escape): closes the modal when it is the top one,
    // whether or not its barrier may close it.
    Q_INVOKABLE void dismiss();
    // A tap on the barrier: closes the top modal when its barrier allows it.
    Q_INVOKABLE void barrierTapped();
    // Calls `callback(result)` once the route is popped (on a later turn of
    // the event loop, also when it already was).
    Q_INVOKABLE void then(const QJSValue &callback);

    // Starts the entrance animation; the controller calls it when it pushes.
    void open();
    void setIsTop(bool top);
    // The location path seen last; the controller compares it on every
    // change of the router's location.
    QString lastPath() const { return m_lastPath; }
    void setLastPath(const QString &path) { m_lastPath = path; }

signals:
    void valueChanged();
    void draggingChanged();
    void isTopChanged();
    // The route was popped: its future completes now, before its exit
    // animation.
    void finished(const QVariant &result);
    // The exit animation ended; the modal can be taken off the screen.
    void removed();

protected:
    void setDragging(bool dragging);
    // Moves the value to `target` at the speed of the enter (forward) or
    // exit (back) duration.
    void animateTo(qreal target);
    void setValue(qreal value);
    void stopAnimation();

private:
    void onAnimationFinished();
    void runCallbacks();

    Options m_options;
    QVariantAnimation m_animation;
    qreal m_value = 0;
    bool m_reversing = false;
    bool m_dragging = false;
    bool m_isTop = false;
    bool m_done = false;
    bool m_removed = false;
    QVariant m_result;
    QString m_lastPath;
    SharedFuture<QVariant> m_future;
    QList<QJSValue> m_callbacks;
};

// A sheet (and the action sheets, which ride on the same route).
class AppSheetRoute : public AppModalRoute {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Sheets are opened through ModalController")
    Q_PROPERTY(QQmlComponent *content READ content CONSTANT)
    Q_PROPERTY(QVariantMap properties READ properties CONSTANT)
    Q_PROPERTY(QString sheetTitle READ sheetTitle CONSTANT)
    Q_PROPERTY(bool hasTitle READ hasTitle CONSTANT)
    Q_PROPERTY(bool floating READ floating CONSTANT)
    Q_PROPERTY(qreal maxWidth READ maxWidth CONSTANT)
    Q_PROPERTY(QJSValue actions READ actions CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
public:
    struct SheetOptions {
        QPointer<QQmlComponent> content;
        QVariantMap properties;
        // The heading drawn in the sheet; absent draws only the grabber.
        std::optional<QString> sheetTitle;
        bool floating = false;
        qreal maxWidth = 560;
        QJSValue actions;
        QString cancelLabel;
    };
    AppSheetRoute(const Options &options, SheetOptions sheet, QObject *parent = nullptr);

    QQmlComponent *content() const { return m_sheet.content; }
    QVariantMap properties() const { return m_sheet.properties; }
    QString sheetTitle() const { return m_sheet.sheetTitle.value_or(QString()); }
    bool hasTitle() const { return m_sheet.sheetTitle.has_value(); }
    bool floating() const { return m_sheet.floating; }
    qreal maxWidth() const { return m_sheet.maxWidth; }
    QJSValue actions() const { return m_sheet.actions; }
    QString cancelLabel() const { return m_sheet.cancelLabel; }

    // A finger moved the sheet `dy` pixels down (negative: up); `height` is
    // the sheet's laid-out height.
    Q_INVOKABLE void dragUpdate(qreal dy, qreal height);
    // The finger let go at `velocity` pixels per second (downward positive).
    Q_INVOKABLE void dragEnd(qreal velocity);

private:
    SheetOptions m_sheet;
};

class AppDialogRoute : public AppModalRoute {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialogs are opened through ModalController")
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QJSValue actions READ actions CONSTANT)
public:
    AppDialogRoute(const Options &options, QString message, QJSValue actions, QObject *parent = nullptr);
    QString message() const { return m_message; }
    QJSValue actions() const { return m_actions; }

private:
    QString m_message;
    QJSValue m_actions;
};

class AppPopupMenuRoute : public AppModalRoute {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Menus are opened through ModalController")
    Q_PROPERTY(QRectF anchorRect READ anchorRect CONSTANT)
    Q_PROPERTY(bool rightToLeft READ rightToLeft CONSTANT)
    Q_PROPERTY(QJSValue items READ items CONSTANT)
    Q_PROPERTY(qreal menuWidth READ menuWidth CONSTANT)
    Q_PROPERTY(int focusIndex READ focusIndex CONSTANT)
public:
    struct MenuOptions {
        QRectF anchorRect;
        bool rightToLeft = false;
        QJSValue items;
        qreal menuWidth = 240;
        int focusIndex = -1;
    };
    AppPopupMenuRoute(const Options &options, MenuOptions menu, QObject *parent = nullptr);
    QRectF anchorRect() const { return m_menu.anchorRect; }
    bool rightToLeft() const { return m_menu.rightToLeft; }
    QJSValue items() const { return m_menu.items; }
    qreal menuWidth() const { return m_menu.menuWidth; }
    int focusIndex() const { return m_menu.focusIndex; }

private:
    MenuOptions m_menu;
};

} // namespace vel
