#include "section_focus.h"

#include "core/focus/input_modality.h"
#include "core/focus/section_focus_registry.h"
#include "core/navigation/router.h"
#include "core/widgets/focus/initial_focus.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

namespace vel {

namespace {

constexpr int kScrollMs = 220;
// The longest a key waits for its window to finish building: far more than a
// page takes on a busy machine, and still a bound should something keep
// making more.
constexpr int kSettleLimitMs = 2000;
// A view laid out anew can start more building (the cards of a row just
// made): a few rounds of building and laying out.
constexpr int kSettleRounds = 4;
const QString kSettlerName = QStringLiteral("_velNavigationSettler");

QList<SectionFocusArea *> &registry() {
    static QList<SectionFocusArea *> sections;
    return sections;
}

int depthOf(const QQuickItem *item) {
    int depth = 0;
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem()) ++depth;
    return depth;
}

QRectF sceneRect(const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// Depth first in child order: the order Tab walks sibling items in.
void collectCandidates(QQuickItem *scope, const std::function<void(QQuickItem *)> &visit) {
    const auto children = scope->childItems();
    for (QQuickItem *child : children) {
        if (!child->isVisible()) continue;
        if (isFocusCandidate(child)) visit(child);
        collectCandidates(child, visit);
    }
}

// The focus scope an item belongs to: itself when it is one, else the
// nearest scope above; `root` bounds the walk.
QQuickItem *scopeOf(QQuickItem *item, QQuickItem *root) {
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (p == root || (p->flags() & QQuickItem::ItemIsFocusScope)) return p;
    }
    return root;
}

// Views, positioners and layouts place their children in their polish,
// which the window runs only before it draws the next frame.
bool arrangesChildren(const QQuickItem *item) {
    return item->inherits("QQuickItemView") || item->inherits("QQuickBasePositioner") ||
           item->inherits("QQuickLayout");
}

// Whether `item` is complete: an item still being built (an asynchronous
// loader's content partway) is laid out by its own completion, never before.
struct CompletionProbe : QQuickItem {
    using QQuickItem::isComponentComplete;
};
bool isComplete(const QQuickItem *item) { return (item->*(&CompletionProbe::isComponentComplete))(); }

// Children first: a column takes its height from its own layout, and the list
// holding it needs that height for its own.
void polishArrangers(QQuickItem *item) {
    if (!item->isVisible() || !isComplete(item)) return;
    const auto children = item->childItems();
    for (QQuickItem *child : children) polishArrangers(child);
    if (arrangesChildren(item)) item->ensurePolished();
}

class NavigationSettler : public QObject {
public:
    NavigationSettler(QQuickWindow *window, QQmlEngine *engine) : QObject(window), m_engine(engine) {
        setObjectName(kSettlerName);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress && isNavigationKey(static_cast<QKeyEvent *>(event)))
            settleForNavigation(qobject_cast<QQuickWindow *>(watched), m_engine);
        return false;
    }

private:
    QPointer<QQmlEngine> m_engine;
};

} // namespace

bool isNavigationKey(const QKeyEvent *event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return true;
    default: return false;
    }
}

void settleForNavigation(QQuickWindow *window, QQmlEngine *engine) {
    if (!window || !window->contentItem()) return;
    QQmlIncubationController *incubation = engine ? engine->incubationController() : nullptr;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < kSettleRounds; ++round) {
        const qint64 left = kSettleLimitMs - clock.elapsed();
        if (incubation && incubation->incubatingObjectCount() > 0 && left > 0) incubation->incubateFor(int(left));
        polishArrangers(window->contentItem());
        // Two passes at least: a size set by a parent's layout reaches the
        // rows and columns below it through bindings, which lay out again.
        const bool building = incubation && incubation->incubatingObjectCount() > 0;
        if (round > 0 && !building) break;
    }
}

bool isFocusCandidate(const QQuickItem *item) {
    return item->activeFocusOnTab() && item->isVisible() && item->isEnabled() && item->width() > 0 &&
           item->height() > 0;
}

void scrollIntoView(QQuickItem *item, int durationMs, bool onlyWhenHidden, qreal coveredBottom) {
    if (!item) return;
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable")) continue;
        // A view that moves its content as it scrolls (a head that shrinks)
        // keeps its focused item in view itself.
        if (p->property("revealsItsFocus").toBool()) continue;
        auto *content = p->property("contentItem").value<QQuickItem *>();
        if (!content) continue;
        const QRectF r = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const QRectF inView = item->mapRectToItem(p, QRectF(0, 0, item->width(), item->height()));
        // The part of the view that lies in the window's covered bottom band
        // does not count as seen: an item there is brought up above it.
        qreal hiddenBelow = 0;
        if (coveredBottom > 0 && p->window()) {
            const qreal viewBottom = p->mapToScene(QPointF(0, p->height())).y();
            hiddenBelow = std::clamp(viewBottom - (p->window()->height() - coveredBottom), qreal(0), p->height());
        }
        const auto axis = [&](const char *pos, const char *origin, const char *size, const char *before,
                              const char *after, qreal view, qreal seen, qreal centre, qreal start, qreal end) {
            // A view not laid out yet shows nothing to bring the item into:
            // measured against no height, the item's middle would be taken
            // for the view's top and the view left scrolled past it.
            if (view <= 0) return;
            if (onlyWhenHidden && start >= 0 && end <= seen) return;
            const qreal contentSize = p->property(size).toReal();
            const qreal lo = p->property(origin).toReal() - p->property(before).toReal();
            const qreal hi = p->property(origin).toReal() + contentSize + p->property(after).toReal() - view;
            if (hi <= lo) return;
            const qreal target = std::clamp(centre - seen / 2, lo, hi);
            // One running scroll per flickable and axis: a newer move replaces it,
            // also one that finds the view already where it wants it (focus
            // that went to a whole list for a moment and came back to a row).
            // The scrolls are found as the flickable's children by name rather
            // than remembered, because a finished one deletes itself.
            const QString slot = QStringLiteral("_velScroll_") + QLatin1String(pos);
            const auto running = p->findChildren<QPropertyAnimation *>(slot, Qt::FindDirectChildrenOnly);
            for (QPropertyAnimation *old : running) old->stop();
            const qreal current = p->property(pos).toReal();
            if (qFuzzyCompare(target + 1, current + 1)) return;
            if (durationMs <= 0) {
                p->setProperty(pos, target);
                return;
            }
            auto *anim = new QPropertyAnimation(p, pos, p);
            anim->setDuration(durationMs);
            anim->setEasingCurve(QEasingCurve::OutCubic);
            anim->setStartValue(current);
            anim->setEndValue(target);
            anim->setObjectName(slot);
            anim->start(QAbstractAnimation::DeleteWhenStopped);
        };
        axis("contentX", "originX", "contentWidth", "leftMargin", "rightMargin", p->width(), p->width(),
             r.center().x(), inView.left(), inView.right());
        axis("contentY", "originY", "contentHeight", "topMargin", "bottomMargin", p->height(),
             p->height() - hiddenBelow, r.center().y(), inView.top(), inView.bottom());
    }
}

// A list or grid whose delegates take `focus: ListView.isCurrentItem` hands
// the focus back to its current item whenever it is entered again: the view's
// current item follows the item focused here, or the row left would win over
// the row restored.
void makeCurrentInViews(QQuickItem *item, QQuickItem *stop = nullptr) {
    for (QQuickItem *cell = item; cell && cell != stop && cell->parentItem(); cell = cell->parentItem()) {
        QQuickItem *content = cell->parentItem();
        QQuickItem *view = content->parentItem();
        if (!view || view->property("contentItem").value<QQuickItem *>() != content) continue;
        const QVariant current = view->property("currentIndex");
        if (!current.isValid()) continue;
        QVariant index = cell->property("index");
        if (!index.isValid())
            if (QQmlContext *context = qmlContext(cell)) index = context->contextProperty(QStringLiteral("index"));
        bool ok = false;
        const int row = index.toInt(&ok);
        if (ok && row >= 0 && row != current.toInt()) view->setProperty("currentIndex", row);
    }
}

void focusAndReveal(QQuickItem *item) {
    makeCurrentInViews(item);
    item->forceActiveFocus(Qt::OtherFocusReason);
    scrollIntoView(item, kScrollMs);
}

// ---- SectionFocusArea --------------------------------------------------------

SectionFocusArea::SectionFocusArea(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemIsFocusScope);
    registry().append(this);
}

SectionFocusArea::~SectionFocusArea() {
    registry().removeAll(this);
    disconnect(m_focusConnection);
}

const QList<SectionFocusArea *> &SectionFocusArea::liveSections() { return registry(); }

void SectionFocusArea::setSectionId(const QString &id) {
    if (id == m_sectionId) return;
    m_sectionId = id;
    emit sectionIdChanged();
    announce();
}

SectionRegistrations &SectionFocusArea::registrations() {
    static SectionRegistrations *notifier = new SectionRegistrations();
    return *notifier;
}

void SectionFocusArea::announce() {
    if (isComponentComplete() && window() && !m_sectionId.isEmpty()) emit registrations().registered(this);
}

void SectionFocusArea::setRouteKey(const QString &key) {
    if (key == m_routeKey) return;
    m_routeKey = key;
    emit routeKeyChanged();
}

QString SectionFocusArea::effectiveRouteKey() const {
    if (!m_routeKey.isEmpty()) return m_routeKey;
    return focusRouteKeyOf(parentItem());
}

void FocusRouteAttached::setKey(const QString &key) {
    if (key == m_key) return;
    m_key = key;
    m_sectionOnEntry = key.isEmpty() ? std::nullopt : SectionFocusRegistry::instance().lastSectionOf(key);
    m_entryTaken = false;
    emit keyChanged();
}

std::optional<QString> FocusRouteAttached::sectionToReturnTo() {
    if (std::exchange(m_entryTaken, true)) return SectionFocusRegistry::instance().lastSectionOf(m_key);
    return m_sectionOnEntry;
}

bool focusRouteIsCurrent(const QQuickItem *item) {
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (auto *route = qobject_cast<FocusRouteAttached *>(qmlAttachedPropertiesObject<FocusRoute>(p, false));
            route && !route->key().isEmpty())
            return route->key() == appRouter().focusKey();
    }
    return true;
}

QString focusRouteKeyOf(const QQuickItem *item) {
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (auto *page = qobject_cast<const PageInitialFocusArea *>(p); page && !page->routeKey().isEmpty())
            return page->routeKey();
        if (auto *route = qobject_cast<FocusRouteAttached *>(qmlAttachedPropertiesObject<FocusRoute>(p, false));
            route && !route->key().isEmpty())
            return route->key();
    }
    return {};
}

void SectionFocusArea::setRightToLeft(bool rtl) {
    if (rtl == m_rtl) return;
    m_rtl = rtl;
    emit rightToLeftChanged();
}

void SectionFocusArea::componentComplete() {
    QQuickItem::componentComplete();
    watchWindow(window());
    m_selfRestorePending = true;
    m_pressesAtBuild = InputModality::instance().pressCount();
    scheduleSelfRestore(0);
    announce();
}

void SectionFocusArea::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange) return;
    watchWindow(value.window);
    if (value.window) announce();
}

void SectionFocusArea::watchWindow(QQuickWindow *window) {
    if (window == m_window) return;
    disconnect(m_focusConnection);
    m_window = window;
    if (window)
        m_focusConnection = connect(window, &QQuickWindow::activeFocusItemChanged, this,
                                    &SectionFocusArea::onActiveFocusItemChanged);
}

SectionItemMarker *SectionItemMarker::markerOf(QQuickItem *item, QQuickItem *stop) {
    for (QQuickItem *p = item; p && p != stop; p = p->parentItem())
        if (auto *marker = qobject_cast<SectionItemMarker *>(p)) return marker;
    return nullptr;
}

void SectionItemMarker::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    // An item that comes after its section (a row of data that arrived
    // later) may be the one a return waits for.
    if (change == ItemSceneChange && value.window)
        if (SectionFocusArea *section = SectionFocusArea::sectionOf(parentItem())) section->announce();
}

void SectionItemMarker::setItemKey(const QString &key) {
    if (key == m_key) return;
    m_key = key;
    emit itemKeyChanged();
}

SectionFocusArea *SectionFocusArea::sectionOf(QQuickItem *item) {
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (auto *section = qobject_cast<SectionFocusArea *>(p)) return section;
    return nullptr;
}

void SectionFocusArea::onActiveFocusItemChanged() {
    if (!m_window || !hasActiveFocus()) return;
    QQuickItem *focused = m_window->activeFocusItem();
    // Focus falls back to the section itself when its focused item goes (a
    // row built again with new texts): it returns to the item of the same key
    // once the new one is there.
    if (focused == this && dpadPlacementAllowed()) {
        const QPointer<SectionFocusArea> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_window && self->m_window->activeFocusItem() == self) self->restoreHere();
        });
        return;
    }
    // The row a list gives the focus to as it is built is no choice of the
    // person's: it must not overwrite the row the self-restore brings back
    // (the self-restore notes it when it gives nothing back).
    if (!isComponentComplete()) return;
    const QString routeKey = effectiveRouteKey();
    if (m_selfRestorePending && !personActedSinceBuilt() && !routeKey.isEmpty() &&
        SectionFocusRegistry::instance().lastSectionOf(routeKey) == m_sectionId)
        return;
    rememberFocused(focused);
}

void SectionFocusArea::rememberFocused(QQuickItem *focused) {
    SectionItemMarker *marker = SectionItemMarker::markerOf(focused, this);
    // An item of a nested section is that section's to remember.
    if (!marker || sectionOf(marker) != this) return;
    // A page being left gives up its items one by one, and the focus falls
    // on what is left of it: no choice of the person's.
    if (!focusRouteIsCurrent(this)) return;
    // However focus came here (an arrow by geometry, Tab, a click), the list
    // enters at this row next time.
    makeCurrentInViews(focused, this);
    SectionFocusRegistry::instance().remember(m_sectionId, marker->itemKey());
    if (const QString routeKey = effectiveRouteKey(); !routeKey.isEmpty())
        SectionFocusRegistry::instance().rememberSection(routeKey, m_sectionId);
}

QQuickItem *SectionFocusArea::entry() const {
    std::vector<SectionNode> nodes;
    std::vector<QQuickItem *> items;
    collectCandidates(const_cast<SectionFocusArea *>(this), [&](QQuickItem *item) {
        SectionItemMarker *marker = SectionItemMarker::markerOf(item, const_cast<SectionFocusArea *>(this));
        if (!marker || sectionOf(marker) != this) return;
        nodes.push_back({marker->itemKey(), depthOf(item), sceneRect(item)});
        items.push_back(item);
    });
    const auto index =
        resolveSectionEntry(nodes, SectionFocusRegistry::instance().lastItemOf(m_sectionId), m_rtl);
    return index ? items[std::size_t(*index)] : nullptr;
}

bool SectionFocusArea::restoreHere() {
    // The item to come back to may still be in the making (a row below the
    // first is built off the frame): finished first, it is found by its key
    // instead of the row being entered at its first item.
    const QPointer<SectionFocusArea> self(this);
    settleForNavigation(window(), qmlEngine(this));
    if (!self) return false;
    QQuickItem *target = entry();
    if (!target) return false;
    focusAndReveal(target);
    return true;
}

bool SectionFocusArea::restore(const QString &sectionId, QQuickItem *within) {
    if (within) settleForNavigation(within->window(), qmlEngine(within));
    const auto sections = registry();
    for (SectionFocusArea *section : sections) {
        if (section->sectionId() != sectionId) continue;
        if (within && !isAncestorOrSelf(within, section)) continue;
        if (QQuickItem *target = section->entry()) {
            focusAndReveal(target);
            return true;
        }
    }
    return false;
}

QQuickItem *SectionFocusArea::resolveEntry(QQuickItem *scope) {
    auto *section = qobject_cast<SectionFocusArea *>(scope);
    if (!section || !registry().contains(section)) return nullptr;
    return section->entry();
}

bool SectionFocusArea::isSection(QQuickItem *item) {
    auto *section = qobject_cast<SectionFocusArea *>(item);
    return section && registry().contains(section);
}

void SectionFocusArea::scheduleSelfRestore(int attempt) {
    if (!m_window) {
        m_selfRestorePending = false;
        return;
    }
    const QPointer<SectionFocusArea> self(this);
    connect(
        m_window, &QQuickWindow::frameSwapped, this,
        [self, attempt] {
            if (self) self->selfRestore(attempt);
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    m_window->update();
}

bool SectionFocusArea::personActedSinceBuilt() const {
    return InputModality::instance().pressCount() != m_pressesAtBuild;
}

void SectionFocusArea::selfRestore(int attempt) {
    SelfRestoreInput input;
    input.mounted = m_window != nullptr && isVisible();
    const QString routeKey = effectiveRouteKey();
    input.hasRouteKey = !routeKey.isEmpty();
    input.lastSectionOfRoute =
        input.hasRouteKey && SectionFocusRegistry::instance().lastSectionOf(routeKey) == m_sectionId;
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    // A list hands the focus to its current row as it is built: focus on an
    // item of this very section is the section's own first pick, not a claim
    // by someone else, and the row left is what it gives way to. Once the
    // person has pressed something, the focus stands where they put it.
    SectionItemMarker *marker = focused ? SectionItemMarker::markerOf(focused, this) : nullptr;
    const bool ownPick = marker && sectionOf(marker) == this && !personActedSinceBuilt();
    input.focusClaimed = focused && !(focused->flags() & ItemIsFocusScope) && !ownPick;
    input.placementAllowed = dpadPlacementAllowed();
    if (selfRestoreStep(input) == PlacementStep::Stop) {
        m_selfRestorePending = false;
        // Nothing given back: an item of this section that the page focused
        // as it was built (its own first stop) is where the person starts
        // here, and where the way back to the page comes if they leave from
        // it, not a stop an earlier visit left.
        if (focused && hasActiveFocus()) rememberFocused(focused);
        return;
    }
    if (restoreHere()) {
        m_selfRestorePending = false;
        return;
    }
    if (retryAfterFailedAttempt(attempt)) scheduleSelfRestore(attempt + 1);
    else m_selfRestorePending = false;
}

// ---- DpadTraversalItem -------------------------------------------------------

DpadTraversalItem::DpadTraversalItem(QQuickItem *parent) : QQuickItem(parent) {}

void DpadTraversalItem::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange || !value.window) return;
    // One per window, shared by every traversal item in it.
    if (!value.window->findChild<QObject *>(kSettlerName, Qt::FindDirectChildrenOnly))
        new NavigationSettler(value.window, qmlEngine(this));
}

void DpadTraversalItem::keyPressEvent(QKeyEvent *event) {
    const auto direction = traversalDirectionForKey(event->key());
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (!direction || mods != Qt::NoModifier || !window()) {
        event->ignore();
        return;
    }
    event->setAccepted(inDirection(window()->activeFocusItem(), *direction, this));
}

namespace {

// The item a move from `from` (the rectangle of `origin`, which is left out)
// picks among the candidates below `scope`: the best in `direction`, or the
// entry of its section when the move enters a section other than
// `originSection`. Left and right moves that start in a section stay in it.
QQuickItem *chooseIn(QQuickItem *scope, QQuickItem *origin, SectionFocusArea *originSection, const QRectF &from,
                     TraversalDirection direction, bool inLineOnly) {
    std::vector<TraversalCandidate> candidates;
    std::vector<QQuickItem *> items;
    std::vector<SectionFocusArea *> sections;
    collectCandidates(scope, [&](QQuickItem *item) {
        if (item == origin) return;
        SectionFocusArea *section = SectionFocusArea::sectionOf(item);
        int index = -1;
        if (section) {
            auto it = std::find(sections.begin(), sections.end(), section);
            index = int(it - sections.begin());
            if (it == sections.end()) sections.push_back(section);
        }
        candidates.push_back({sceneRect(item), index});
        items.push_back(item);
    });
    const auto originIndex = int(std::find(sections.begin(), sections.end(), originSection) - sections.begin());
    // The origin's own section has no other candidate here: an index
    // nobody has keeps every other section out.
    const int locked = originSection && DpadTraversalPolicy::locksSection(direction) ? originIndex : -1;
    const int own = originSection && originIndex < int(sections.size()) ? originIndex : -1;
    const auto best = DpadTraversalPolicy::bestCandidate(from, direction, candidates, locked, inLineOnly, own);
    if (!best) return nullptr;
    const int chosenSection = candidates[std::size_t(*best)].section;
    const bool enters =
        DpadTraversalPolicy::entersSection(originIndex < int(sections.size()) ? originIndex : -1, chosenSection);
    if (enters) {
        if (QQuickItem *entry = sections[std::size_t(chosenSection)]->entry()) return entry;
    }
    return items[std::size_t(*best)];
}

} // namespace

bool DpadTraversalItem::inDirection(QQuickItem *origin, TraversalDirection direction, QQuickItem *root) {
    if (!origin) return false;
    if (!root) root = origin->window() ? origin->window()->contentItem() : nullptr;
    if (!root || !isAncestorOrSelf(root, origin)) return false;

    SectionFocusArea *originSection = SectionFocusArea::sectionOf(origin);
    if (originSection && !isAncestorOrSelf(root, originSection)) originSection = nullptr;
    const QRectF from = sceneRect(origin);

    // In line first, scope by scope outwards; then the nearest scope's best
    // off to the side. A sideways move out of a section looks off to the
    // side only inside that section: past it, whatever is not in the line
    // being read (a page's back button far above a row) is no neighbour.
    const bool locked = originSection && DpadTraversalPolicy::locksSection(direction);
    for (const bool inLineOnly : {true, false}) {
        for (QQuickItem *scope = scopeOf(origin, root); scope;) {
            if (!inLineOnly && locked && !isAncestorOrSelf(originSection, scope)) break;
            if (QQuickItem *target = chooseIn(scope, origin, originSection, from, direction, inLineOnly)) {
                focusAndReveal(target);
                return true;
            }
            if (scope == root || !scope->parentItem()) break;
            scope = scopeOf(scope->parentItem(), root);
        }
    }
    return false;
}

// ---- SectionFocus --------------------------------------------------------------

SectionFocus *SectionFocus::create(QQmlEngine *, QJSEngine *) {
    static SectionFocus *object = new SectionFocus();
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

bool SectionFocus::move(QQuickItem *origin, int key, QQuickItem *root) const {
    const auto direction = traversalDirectionForKey(key);
    return direction && DpadTraversalItem::inDirection(origin, *direction, root);
}

bool SectionFocus::stepAlong(QQuickItem *list, int key) const {
    if (!list || !list->window() || (key != Qt::Key_Left && key != Qt::Key_Right)) return false;
    auto *contentItem = list->property("contentItem").value<QQuickItem *>();
    QQuickItem *focused = list->window()->activeFocusItem();
    if (!contentItem || !focused || !isAncestorOrSelf(contentItem, focused)) return false;
    QQuickItem *cell = focused;
    while (cell->parentItem() != contentItem) cell = cell->parentItem();
    bool ok = false;
    const int index = cell->property("index").toInt(&ok);
    if (!ok) return false;
    const bool mirrored = list->property("effectiveLayoutDirection").toInt() == Qt::RightToLeft;
    const int target = index + ((key == Qt::Key_Right) != mirrored ? 1 : -1);
    if (target < 0 || target >= list->property("count").toInt()) return false;

    const auto built = [list, target]() -> QQuickItem * {
        QQuickItem *next = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, next), Q_ARG(int, target));
        QQuickItem *stop = nullptr;
        if (next) collectCandidates(next, [&](QQuickItem *item) {
            if (!stop) stop = item;
        });
        return stop ? stop : (next && isFocusCandidate(next) ? next : nullptr);
    };
    QQuickItem *next = built();
    if (!next) {
        // ListView.Contain: the least scroll that lays the delegate out now.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, target), Q_ARG(int, 4));
        next = built();
    }
    if (next) {
        focusAndReveal(next);
        return true;
    }
    // A delegate still being made (a busy machine) is focused once it is
    // there; the arrow stays in the row meanwhile.
    const QPointer<QQuickItem> guard(list);
    QTimer::singleShot(0, list, [guard, built] {
        if (!guard) return;
        if (QQuickItem *late = built()) focusAndReveal(late);
    });
    return true;
}

bool SectionFocus::enter(QQuickItem *within, const QString &routeKey, int key) const {
    if (!within || !within->window()) return false;
    within->forceActiveFocus(Qt::TabFocusReason);
    QQuickItem *focused = within->window()->activeFocusItem();
    if (focused && focused != within && isAncestorOrSelf(within, focused) && isFocusCandidate(focused)) {
        focusAndReveal(focused);
        return true;
    }
    // The page was built again since it last held focus: its focus rests on
    // a scope that shows nothing.
    if (!routeKey.isEmpty()) {
        if (const auto section = SectionFocusRegistry::instance().lastSectionOf(routeKey);
            section && SectionFocusArea::restore(*section, within))
            return true;
    }
    // Else the page's first stop, where the page itself would put it; never
    // whatever happens to lie level with the sidebar entry (a rail's "See
    // all"). Every arrow toward the page enters it the same way.
    Q_UNUSED(key);
    QQuickItem *first = nullptr;
    collectCandidates(within, [&first](QQuickItem *item) {
        if (!first) first = item;
    });
    if (!first) return false;
    focusAndReveal(first);
    return true;
}

namespace {
// How long a page's content may take to arrive (a detail loaded from the
// service) and still get its focus back.
constexpr int kReturnWaitMs = 10000;

// Waits, on the page, for the section the route last held to be built into
// it, and focuses its entry then: once after the next frame (what the page
// built with itself), and again after the frame that follows each time a
// section of that id or an item of one joins the page. It ends on success,
// on any press since the start, when keys no longer drive the interface,
// after kReturnWaitMs, or with the page.
class RouteSectionReturn : public QObject {
public:
    RouteSectionReturn(QQuickItem *page, QString sectionId, quint64 presses)
        : QObject(page), m_page(page), m_sectionId(std::move(sectionId)), m_presses(presses) {
        connect(&SectionFocusArea::registrations(), &SectionRegistrations::registered, this,
                [this](SectionFocusArea *section) {
                    if (section->sectionId() == m_sectionId && isAncestorOrSelf(m_page, section)) tryAfterFrame();
                });
        QTimer::singleShot(kReturnWaitMs, this, [this] { finish(); });
        tryAfterFrame();
    }

private:
    void tryAfterFrame() {
        if (m_scheduled || m_done) return;
        m_scheduled = true;
        afterNextFrame(m_page, [self = QPointer<RouteSectionReturn>(this)] {
            if (self) self->attempt();
        });
    }
    void attempt() {
        m_scheduled = false;
        if (m_done) return;
        if (InputModality::instance().pressCount() != m_presses || !dpadPlacementAllowed()) {
            finish();
            return;
        }
        if (m_page->window() && m_page->isVisible() && SectionFocusArea::restore(m_sectionId, m_page)) finish();
    }
    void finish() {
        if (m_done) return;
        m_done = true;
        disconnect(&SectionFocusArea::registrations(), nullptr, this, nullptr);
        deleteLater();
    }

    QQuickItem *m_page;
    const QString m_sectionId;
    const quint64 m_presses;
    bool m_scheduled = false;
    bool m_done = false;
};

// The section the route held when the page holding `item` was given
// `routeKey`, where the shell gave it; else the route's memory now.
std::optional<QString> routeSectionToReturnTo(const QQuickItem *item, const QString &routeKey) {
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (auto *page = qobject_cast<const PageInitialFocusArea *>(p); page && !page->routeKey().isEmpty()) break;
        if (auto *route = qobject_cast<FocusRouteAttached *>(qmlAttachedPropertiesObject<FocusRoute>(p, false));
            route && !route->key().isEmpty()) {
            if (route->key() == routeKey) return route->sectionToReturnTo();
            break;
        }
    }
    return SectionFocusRegistry::instance().lastSectionOf(routeKey);
}
} // namespace

void SectionFocus::returnToRouteSection(QQuickItem *page) const {
    if (!page || !dpadPlacementAllowed()) return;
    const QString routeKey = focusRouteKeyOf(page);
    if (routeKey.isEmpty()) return;
    const auto section = routeSectionToReturnTo(page, routeKey);
    if (!section) return;
    new RouteSectionReturn(page, *section, InputModality::instance().pressCount());
}

void SectionFocus::scrollIntoView(QQuickItem *item) const { vel::scrollIntoView(item, kScrollMs); }

void SectionFocus::revealIfHidden(QQuickItem *item, qreal coveredBottom) const {
    vel::scrollIntoView(item, kScrollMs, true, coveredBottom);
}

} // namespace vel
