#pragma once
// The one modal system: every sheet, dialog, action sheet and popup menu is
// an AppModalRoute on one stack, drawn by the one ModalHost the root view
// places over the whole window. The controller pushes and pops routes, keeps
// track of which one is on top (only it reacts to Escape, the barrier and the
// drag), and closes the top one when the router moves to another path.
//
// QML singleton `ModalController`:
//   stack (list model, role "route")  count  top
//   showAppSheet(component, {title, properties, floating, autofocusContent})
//   showAppDialog({title, message, actions: [{label, onPressed(route),
//       isPrimary, destructive}], barrierDismissible})
//   showAppActionSheet({actions: [{label, onSelected(), icon, destructive}],
//       cancelLabel (the localized "Cancel" when missing), title})
//   showAppPopupMenu(anchorRect, {items: [{label, onSelected(), icon,
//       selected, key}], width, initialFocusIndex, rightToLeft})
//   dismissTop()
// Each show function returns the route, which is the caller's handle:
// `route.then(function(result) {...})`.

#include "core/widgets/modals/app_modal_route.h"

#include <QAbstractListModel>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <utility>

class QQmlComponent;
class QQmlEngine;
class QJSEngine;

namespace vel {

class Router;

// The routes on screen, bottom first (closing ones included until their exit
// animation ends), so the host adds and removes one layer at a time.
class ModalStackModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { RouteRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<AppModalRoute *> &routes() const { return m_routes; }
    void append(AppModalRoute *route);
    void remove(AppModalRoute *route);

private:
    QList<AppModalRoute *> m_routes;
};

class ModalController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QAbstractItemModel *stack READ stack CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(vel::AppModalRoute *top READ top NOTIFY topChanged)
public:
    // Enter and exit durations in milliseconds for a modal opening now.
    using Durations = std::function<std::pair<int, int>()>;

    // Watches `router` (none: no closing on location changes); durations
    // default to the theme's.
    explicit ModalController(Router *router, Durations durations = {}, QObject *parent = nullptr);
    ~ModalController() override;
    // The process-wide controller over appRouter().
    static ModalController &instance();
    static ModalController *create(QQmlEngine *, QJSEngine *);

    QAbstractItemModel *stack() { return &m_stack; }
    const QList<AppModalRoute *> &routes() const { return m_stack.routes(); }
    int count() const { return static_cast<int>(m_stack.routes().size()); }
    // The topmost route that has not been popped, or none.
    AppModalRoute *top() const { return m_top; }

    Q_INVOKABLE vel::AppSheetRoute *showAppSheet(QQmlComponent *content, const QJSValue &options = QJSValue());
    Q_INVOKABLE vel::AppDialogRoute *showAppDialog(const QJSValue &options);
    Q_INVOKABLE vel::AppSheetRoute *showAppActionSheet(const QJSValue &options);
    Q_INVOKABLE vel::AppPopupMenuRoute *showAppPopupMenu(const QRectF &anchorRect, const QJSValue &options);
    // Puts a route on top and opens it; the controller owns it from now on.
    AppModalRoute *pushAppModal(std::unique_ptr<AppModalRoute> route);
    // The dismiss intent for whatever modal is on top; false when none is.
    Q_INVOKABLE bool dismissTop();

signals:
    void countChanged();
    void topChanged();

private:
    AppModalRoute::Options baseOptions(ModalKind kind) const;
    void refreshTop();
    void onLocationChanged();
    QString currentPath() const;

    QPointer<Router> m_router;
    Durations m_durations;
    ModalStackModel m_stack;
    AppModalRoute *m_top = nullptr;
};

} // namespace vel
