#include "downloads_focus.h"

#include "core/focus/input_modality.h"
#include "core/focus/section_focus_registry.h"
#include "core/widgets/focus/initial_focus.h"
#include "core/widgets/focus/section_focus.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace vel {

namespace {

// QQuickItemView::PositionMode::Contain: the block is brought just into view.
constexpr int kContain = 4;

// The loader the shell builds a route's page in.
bool isRouteHolder(QQuickItem *item) {
    auto *route = qobject_cast<FocusRouteAttached *>(qmlAttachedPropertiesObject<FocusRoute>(item, false));
    return route && !route->key().isEmpty();
}

} // namespace

DownloadsFocusKeeper::DownloadsFocusKeeper(QQuickItem *parent) : QQuickItem(parent) {}

void DownloadsFocusKeeper::setPage(QQuickItem *page) {
    if (page == m_page) return;
    m_page = page;
    emit pageChanged();
}

void DownloadsFocusKeeper::setList(QQuickItem *list) {
    if (list == m_list) return;
    m_list = list;
    emit listChanged();
}

void DownloadsFocusKeeper::setController(DownloadsController *controller) {
    if (controller == m_controller) return;
    if (m_controller) disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    // A rebuild that leaves the focus where no ring shows (the list emptied
    // under it) is seen at the focus change; one that finds it there
    // already (the page built before its list came) is seen here.
    if (m_controller)
        connect(m_controller, &DownloadsController::changed, this, [this] {
            if (m_window && restsOnHolder(m_window->activeFocusItem())) schedule(0);
        });
    emit controllerChanged();
}

void DownloadsFocusKeeper::componentComplete() {
    QQuickItem::componentComplete();
    watchWindow(window());
    // The page built anew: where the focus stands once it is drawn.
    schedule(0);
}

void DownloadsFocusKeeper::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) watchWindow(value.window);
}

void DownloadsFocusKeeper::watchWindow(QQuickWindow *window) {
    if (window == m_window) return;
    disconnect(m_focusConnection);
    m_window = window;
    if (window)
        m_focusConnection =
            connect(window, &QQuickWindow::activeFocusItemChanged, this, &DownloadsFocusKeeper::onFocusChanged);
}

void DownloadsFocusKeeper::onFocusChanged() {
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    if (const auto stop = stopOf(focused)) m_left = stop;
    else if (restsOnHolder(focused)) schedule(0);
}

bool DownloadsFocusKeeper::restsOnHolder(QQuickItem *focused) const {
    if (!focused || !m_page) return false;
    if (isAncestorOrSelf(m_page, focused)) return isBareScope(focused) || !focused->isVisible();
    // Above the page, up to the loader of its route: the focus fell through
    // the page (a page built after the one that held it went).
    for (QQuickItem *p = m_page->parentItem(); p; p = p->parentItem()) {
        if (p == focused) return isBareScope(focused);
        if (isRouteHolder(p)) break;
    }
    return false;
}

std::optional<DownloadsFocusKeeper::Stop> DownloadsFocusKeeper::stopOf(QQuickItem *focused) const {
    if (!focused || !m_page || !isAncestorOrSelf(m_page, focused) || restsOnHolder(focused)) return std::nullopt;
    // A page being left gives up its items one by one: no stop of the person's.
    if (!focusRouteIsCurrent(m_page)) return std::nullopt;
    if (SectionItemMarker *marker = SectionItemMarker::markerOf(focused, m_page)) {
        if (SectionFocusArea *section = SectionFocusArea::sectionOf(marker); section && isAncestorOrSelf(m_page, section))
            return Stop{section->sectionId(), marker->itemKey(), QString()};
    }
    // A group's header or its delete button: the group's block.
    auto *content = m_list ? m_list->property("contentItem").value<QQuickItem *>() : nullptr;
    for (QQuickItem *p = focused; content && p && p != m_page; p = p->parentItem())
        if (p->parentItem() == content) return Stop{QString(), QString(), p->property("entryKey").toString()};
    // The page's header and filters are no stop of the list.
    return std::nullopt;
}

void DownloadsFocusKeeper::schedule(int attempt) {
    if (attempt == 0 && m_scheduled) return;
    m_scheduled = true;
    afterNextFrame(this, [this, attempt] {
        m_scheduled = false;
        place(attempt);
    });
}

void DownloadsFocusKeeper::place(int attempt) {
    if (!m_window || !m_page || !m_list || !m_controller || !m_page->isVisible()) return;
    // A pointer user sees no ring and keeps the focus where the click left it.
    if (!dpadPlacementAllowed() || !focusRouteIsCurrent(m_page)) return;
    if (!restsOnHolder(m_window->activeFocusItem())) return;

    Stop left;
    if (m_left) {
        left = *m_left;
    } else {
        // A page built anew: the row its route last held.
        SectionFocusRegistry &memory = SectionFocusRegistry::instance();
        if (const auto section = memory.lastSectionOf(focusRouteKeyOf(m_page)))
            left = Stop{*section, memory.lastItemOf(*section).value_or(QString()), QString()};
    }
    const QVariantMap target = m_controller->focusTarget(left.sectionId, left.itemKey, left.blockKey);
    if (target.isEmpty()) {
        const QList<QQuickItem *> stops = traversalDescendants(m_page);
        if (!stops.isEmpty()) {
            focusAndReveal(stops.first());
            return;
        }
    } else {
        const int index = target.value(QStringLiteral("index")).toInt();
        // The block may lie beyond what the list has built.
        QMetaObject::invokeMethod(m_list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, kContain));
        settleForNavigation(m_window, qmlEngine(m_page));
        if (!m_list) return;
        QQuickItem *cell = nullptr;
        QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, index));
        const QString sectionId = target.value(QStringLiteral("sectionId")).toString();
        if (cell && !sectionId.isEmpty()) {
            SectionFocusRegistry::instance().remember(sectionId, target.value(QStringLiteral("itemKey")).toString());
            if (SectionFocusArea::restore(sectionId, cell)) return;
        } else if (cell) {
            if (const QList<QQuickItem *> stops = traversalDescendants(cell); !stops.isEmpty()) {
                focusAndReveal(stops.first());
                return;
            }
        }
    }
    // What is to take the focus is not built yet.
    if (attempt < kMaxPlacementAttempt) schedule(attempt + 1);
}

} // namespace vel
