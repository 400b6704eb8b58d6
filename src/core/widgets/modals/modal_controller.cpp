/*
 * Opens modal routes, keeps them in a list model and decides which one is on top. Each show
 * function turns its script options into route options and hands the new route to pushAppModal,
 * which takes ownership, wires its signals, lists it and opens it. A route's finished signal picks
 * the top again while the route is still listed; its removed signal takes it out and deletes it. A
 * change of the router's path pops the top route through a queued call.
 */
#include "core/widgets/modals/modal_controller.h"

#include "app_localizations.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/theme/theme.h"
#include "core/widgets/kit/kit_rules.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace vel {

int ModalStackModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_routes.size());
}

QVariant ModalStackModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_routes.size() || role != RouteRole) return {};
    return QVariant::fromValue<QObject *>(m_routes.at(index.row()));
}

QHash<int, QByteArray> ModalStackModel::roleNames() const { return {{RouteRole, "route"}}; }

void ModalStackModel::append(AppModalRoute *route) {
    const int row = static_cast<int>(m_routes.size());
    // The list may change only between the begin and end calls, or attached views lose count. One
    // route goes in at the end, so first and last row are equal: with two routes listed, both are
    // 2.
    beginInsertRows(QModelIndex(), row, row);
    m_routes.append(route);
    endInsertRows();
}

void ModalStackModel::remove(AppModalRoute *route) {
    const int row = static_cast<int>(m_routes.indexOf(route));
    // A route that is not listed leaves the model untouched and sends no row signals.
    if (row < 0) return;
    beginRemoveRows(QModelIndex(), row, row);
    m_routes.removeAt(row);
    endRemoveRows();
}

namespace {

QJSValue option(const QJSValue &options, const char *name) {
    // Options that are not an object read as undefined, so a caller who passes none gets the
    // defaults.
    return options.isObject() ? options.property(QLatin1String(name)) : QJSValue(QJSValue::UndefinedValue);
}

// Null counts as missing, but an empty string does not: a sheet title of "" stays empty and takes
// no fallback label.
bool given(const QJSValue &v) { return !v.isUndefined() && !v.isNull(); }

std::optional<QString> stringOption(const QJSValue &options, const char *name) {
    const QJSValue v = option(options, name);
    if (!given(v)) return std::nullopt;
    return v.toString();
}

bool boolOption(const QJSValue &options, const char *name, bool fallback) {
    const QJSValue v = option(options, name);
    return given(v) ? v.toBool() : fallback;
}

} // namespace

ModalController::ModalController(Router *router, Durations durations, QObject *parent)
    : QObject(parent), m_router(router), m_durations(std::move(durations)) {
    if (!m_durations) {
        // Asks the theme on each call, not once here, so every modal opens with the durations in
        // force at that moment.
        m_durations = [] { return std::pair{appTheme().modalEnterMs(), appTheme().modalExitMs()}; };
    }
    if (m_router) connect(m_router, &Router::locationChanged, this, &ModalController::onLocationChanged);
}

ModalController::~ModalController() = default;

ModalController &ModalController::instance() {
    static ModalController *controller = new ModalController(&appRouter());
    return *controller;
}

ModalController *ModalController::create(QQmlEngine *, QJSEngine *) {
    ModalController *controller = &instance();
    // Without this the QML engine could delete the singleton on teardown while the static pointer
    // still refers to it.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

QString ModalController::currentPath() const { return m_router ? m_router->path() : QString(); }

AppModalRoute::Options ModalController::baseOptions(ModalKind kind) const {
    AppModalRoute::Options o;
    o.kind = kind;
    const auto [enter, exit] = m_durations();
    o.enterMs = enter;
    o.exitMs = exit;
    return o;
}

AppModalRoute *ModalController::pushAppModal(std::unique_ptr<AppModalRoute> owned) {
    return showWithOverlayMarker([&](auto wrap) {
        (void)wrap;
        AppModalRoute *route = owned.release();
        route->setParent(this);
        QQmlEngine::setObjectOwnership(route, QQmlEngine::CppOwnership);
        // The baseline for onLocationChanged: a modal opened at /a ignores a signal that still
        // reports /a and reacts to /b.
        route->setLastPath(currentPath());
        connect(route, &AppModalRoute::finished, this, &ModalController::refreshTop);
        // Runs inside the route's own signal, so the route is deleted later and not on the spot.
        // This handler leaves m_top alone; refreshTop, run on finished, is what moves it off a
        // route.
        connect(route, &AppModalRoute::removed, this, [this, route] {
            m_stack.remove(route);
            emit countChanged();
            route->deleteLater();
        });
        m_stack.append(route);
        emit countChanged();
        // Needs the route in the stack already, and runs before open() so that the route knows it
        // is on top when it starts.
        refreshTop();
        route->open();
        return route;
    });
}

AppSheetRoute *ModalController::showAppSheet(QQmlComponent *content, const QJSValue &options) {
    AppModalRoute::Options o = baseOptions(ModalKind::sheet);
    const std::optional<QString> title = stringOption(options, "title");
    // The route gets a label even when the caller gave no title, while sheetTitle below keeps the
    // difference between missing and given.
    o.title = title.value_or(currentLocalizations().kitModalSheetLabel());
    o.barrierDismissible = true;
    o.autofocusContent = boolOption(options, "autofocusContent", true);
    AppSheetRoute::SheetOptions s;
    s.content = content;
    s.properties = option(options, "properties").toVariant().toMap();
    s.sheetTitle = title;
    s.floating = boolOption(options, "floating", false);
    s.maxWidth = Theme::sheetMaxWidth();
    return static_cast<AppSheetRoute *>(pushAppModal(std::make_unique<AppSheetRoute>(o, std::move(s))));
}

AppDialogRoute *ModalController::showAppDialog(const QJSValue &options) {
    AppModalRoute::Options o = baseOptions(ModalKind::dialog);
    o.title = stringOption(options, "title").value_or(QString());
    o.barrierDismissible = boolOption(options, "barrierDismissible", false);
    o.autofocusContent = true;
    QJSValue actions = option(options, "actions");
    return static_cast<AppDialogRoute *>(pushAppModal(std::make_unique<AppDialogRoute>(
        o, stringOption(options, "message").value_or(QString()), actions.isArray() ? actions : QJSValue())));
}

AppSheetRoute *ModalController::showAppActionSheet(const QJSValue &options) {
    AppModalRoute::Options o = baseOptions(ModalKind::actionSheet);
    const std::optional<QString> title = stringOption(options, "title");
    o.title = title.value_or(currentLocalizations().kitModalSheetLabel());
    o.barrierDismissible = true;
    // The first action row takes focus instead of the sheet as a whole.
    o.autofocusContent = false;
    AppSheetRoute::SheetOptions s;
    s.sheetTitle = title;
    s.floating = true;
    s.maxWidth = 400;
    const QJSValue actions = option(options, "actions");
    s.actions = actions.isArray() ? actions : QJSValue();
    // A sheet always offers a way out that says what it does.
    s.cancelLabel = stringOption(options, "cancelLabel").value_or(QString());
    if (s.cancelLabel.trimmed().isEmpty()) s.cancelLabel = currentLocalizations().kitModalCancelLabel();
    return static_cast<AppSheetRoute *>(pushAppModal(std::make_unique<AppSheetRoute>(o, std::move(s))));
}

AppPopupMenuRoute *ModalController::showAppPopupMenu(const QRectF &anchorRect, const QJSValue &options) {
    AppModalRoute::Options o = baseOptions(ModalKind::popupMenu);
    o.title = currentLocalizations().kitModalMenuLabel();
    o.barrierDismissible = true;
    // The page is not dimmed behind a menu.
    o.barrierTint = QColor(Qt::transparent);
    o.autofocusContent = false;
    AppPopupMenuRoute::MenuOptions m;
    m.anchorRect = anchorRect;
    m.rightToLeft = boolOption(options, "rightToLeft", false);
    const QJSValue items = option(options, "items");
    m.items = items.isArray() ? items : QJSValue();
    const QJSValue width = option(options, "width");
    // Anything but a number, a numeric string included, leaves the default width of MenuOptions.
    if (width.isNumber()) m.menuWidth = width.toNumber();
    std::vector<kit::MenuItemTraits> traits;
    const int n = m.items.isArray() ? m.items.property(QStringLiteral("length")).toInt() : 0;
    for (int i = 0; i < n; ++i) {
        const QJSValue item = m.items.property(static_cast<quint32>(i));
        // One entry per item in the same order, so a position in traits is also the row in the
        // menu. Items that are not an array give no entries.
        traits.push_back({item.property(QStringLiteral("selected")).toBool(),
                          item.property(QStringLiteral("onSelected")).isCallable()});
    }
    const QJSValue initial = option(options, "initialFocusIndex");
    m.focusIndex = kit::popupMenuFocusIndex(initial.isNumber() ? std::optional<int>(initial.toInt()) : std::nullopt,
                                            traits);
    return static_cast<AppPopupMenuRoute *>(pushAppModal(std::make_unique<AppPopupMenuRoute>(o, std::move(m))));
}

bool ModalController::dismissTop() {
    if (!m_top) return false;
    m_top->dismiss();
    return true;
}

void ModalController::refreshTop() {
    AppModalRoute *next = nullptr;
    const auto &all = m_stack.routes();
    // Searches from the newest route down and skips those already done: with A, B and C listed and
    // C closing, B becomes the top. When all are done there is no top.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!(*it)->done()) {
            next = *it;
            break;
        }
    }
    // Flags are set on every route before topChanged goes out, so a listener never sees two routes
    // marked as top.
    for (AppModalRoute *r : all) r->setIsTop(r == next);
    if (next == m_top) return;
    m_top = next;
    emit topChanged();
}

// Each open route compares the path with the one it last noted. With a sheet and a dialog opened
// at /a, a move to /b updates both but pops only the dialog; the sheet now holds /b and closes on
// the next move, say to /c.
void ModalController::onLocationChanged() {
    const QString path = currentPath();
    for (AppModalRoute *route : m_stack.routes()) {
        if (route->done() || route->lastPath() == path) continue;
        route->setLastPath(path);
        // A modal under another one only notes the new path: navigating from
        // a dialog over a sheet closes the dialog, not both.
        if (route != m_top) continue;
        QPointer<AppModalRoute> guard(route);
        // Queued so that the pop cannot change the stack or the top while this loop is still
        // walking the list.
        QMetaObject::invokeMethod(
            this,
            [this, guard] {
                // By the time this runs the route may be deleted, or another modal may have opened
                // above it; in both cases nothing is popped.
                if (guard && guard == m_top) guard->pop();
            },
            Qt::QueuedConnection);
    }
}

} // namespace vel
