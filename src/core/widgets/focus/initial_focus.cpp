#include "initial_focus.h"

#include "section_focus.h"

#include "core/focus/input_modality.h"
#include "core/focus/section_focus_registry.h"
#include "core/navigation/router.h"
#include "core/navigation/scroll_state.h"
#include "core/widgets/focus/traversal_rules.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>
#include <utility>

namespace vel {

namespace {

// The placed item glides into view a little faster than a key move scrolls.
constexpr int kPlacementScrollMs = 200;

void collect(QQuickItem *scope, QList<QQuickItem *> &out) {
    const auto children = scope->childItems();
    for (QQuickItem *child : children) {
        if (!child->isVisible()) continue;
        if (isFocusCandidate(child)) out.append(child);
        collect(child, out);
    }
}

} // namespace

// ---- provisional sidebar focus ------------------------------------------------

ProvisionalFocus &ProvisionalFocus::instance() {
    static ProvisionalFocus *object = new ProvisionalFocus();
    return *object;
}

ProvisionalFocus *ProvisionalFocus::create(QQmlEngine *, QJSEngine *) {
    ProvisionalFocus *object = &instance();
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

void ProvisionalFocus::markProvisional(QQuickItem *item) {
    const bool first = !m_filled;
    m_item = item;
    m_filled = true;
    if (first && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    emit changed();
}

void ProvisionalFocus::clearProvisional() {
    if (!m_filled) return;
    m_filled = false;
    m_item = nullptr;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    emit changed();
}

void ProvisionalFocus::placeWhenUnclaimed(QQuickItem *item, int frames) {
    if (!item) return;
    if (frames > 0) {
        afterNextFrame(item, [this, guard = QPointer<QQuickItem>(item), frames] {
            if (guard) placeWhenUnclaimed(guard, frames - 1);
        });
        return;
    }
    if (!item->isVisible() || !item->isEnabled() || focusClaimed(item->window())) return;
    item->forceActiveFocus(Qt::OtherFocusReason);
    markProvisional(item);
}

bool ProvisionalFocus::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) clearProvisional();
    return QObject::eventFilter(watched, event);
}

// ---- shared helpers -------------------------------------------------------------

bool isBareScope(const QQuickItem *item) {
    return (item->flags() & QQuickItem::ItemIsFocusScope) && !item->activeFocusOnTab();
}

bool focusClaimed(QQuickWindow *window) {
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    return focused && !isBareScope(focused);
}

QQuickItem *focusTargetOf(QQuickItem *scope) {
    // The way the window walks down when a scope takes the focus: through
    // each scope's focused item while that one is enabled.
    QQuickItem *target = scope;
    while (target && target->isFocusScope() && target->scopedFocusItem() && target->scopedFocusItem()->isEnabled())
        target = target->scopedFocusItem();
    return target;
}

bool focusIsHeld(QQuickItem *area, QQuickItem *navigator) {
    QQuickWindow *window = area ? area->window() : nullptr;
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    if (!focused || isBareScope(focused)) return false;
    const ProvisionalFocus &provisional = ProvisionalFocus::instance();
    if (provisional.filled() && provisional.item() == focused) return false;
    if (!navigator) return true;
    // The page's own subtree under the navigator: the ancestor of the area
    // directly below the navigator node.
    QQuickItem *routeScope = nullptr;
    for (QQuickItem *p = area; p; p = p->parentItem()) {
        if (p->parentItem() == navigator) {
            routeScope = p;
            break;
        }
    }
    if (!routeScope || area->parentItem() == navigator) return true;
    return !(isAncestorOrSelf(navigator, focused) && !isAncestorOrSelf(routeScope, focused));
}

QList<QQuickItem *> traversalDescendants(QQuickItem *scope) {
    QList<QQuickItem *> out;
    if (!scope || !scope->isVisible() || !scope->isEnabled()) return out;
    collect(scope, out);
    return out;
}

void afterNextFrame(QQuickItem *owner, std::function<void()> step) {
    if (!owner) return;
    const QPointer<QQuickItem> guard(owner);
    QQuickWindow *window = owner->window();
    if (!window) {
        // Not in a scene yet: the frame count starts once it is.
        QObject::connect(
            owner, &QQuickItem::windowChanged, owner,
            [guard, step](QQuickWindow *w) {
                if (guard && w) afterNextFrame(guard, step);
            },
            Qt::SingleShotConnection);
        return;
    }
    QObject::connect(
        window, &QQuickWindow::frameSwapped, owner,
        [guard, step] {
            if (guard) step();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->update();
}

// ---- page placement ---------------------------------------------------------------

PageInitialFocusArea::PageInitialFocusArea(QQuickItem *parent) : QQuickItem(parent) {
    // Groups the page's focus stops; never one itself.
    setActiveFocusOnTab(false);
}

PageInitialFocusArea::~PageInitialFocusArea() { ++m_generation; }

void PageInitialFocusArea::setScrollIntoView(bool on) {
    if (on == m_scrollIntoView) return;
    m_scrollIntoView = on;
    emit scrollIntoViewChanged();
}

void PageInitialFocusArea::setRouteKey(const QString &key) {
    if (key == m_routeKey) return;
    m_routeKey = key;
    emit routeKeyChanged();
}

void PageInitialFocusArea::setCurrent(bool current) {
    if (current == m_current) return;
    m_current = current;
    emit currentChanged();
    // Coming back to the page after a page above it went away.
    if (m_complete && current) start();
}

void PageInitialFocusArea::setNavigator(QQuickItem *navigator) {
    if (navigator == m_navigator) return;
    m_navigator = navigator;
    emit navigatorChanged();
}

void PageInitialFocusArea::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    emit activeChanged();
    if (m_complete && active) start();
}

void PageInitialFocusArea::componentComplete() {
    QQuickItem::componentComplete();
    m_complete = true;
    start();
}

void PageInitialFocusArea::start() {
    ++m_generation;
    emit generationChanged();
    schedule(m_generation, 0);
}

void PageInitialFocusArea::schedule(int generation, int attempt) {
    afterNextFrame(this, [this, generation, attempt] { place(generation, attempt); });
}

void PageInitialFocusArea::place(int generation, int attempt) {
    PagePlacementInput input;
    input.current = m_active && window() && isVisible() && generation == m_generation && m_current;
    if (!input.current) return;
    input.focusHeld = focusIsHeld(this, m_navigator);
    input.placementAllowed = dpadPlacementAllowed();
    const QString routeKey = focusRouteKeyOf(this);
    const auto section =
        routeKey.isEmpty() ? std::nullopt : SectionFocusRegistry::instance().lastSectionOf(routeKey);
    input.hasRememberedSection = section.has_value();
    const QList<QQuickItem *> focusable = traversalDescendants(this);
    input.hasFocusable = !focusable.isEmpty();
    input.attempt = attempt;

    PagePlacement step = pagePlacementStep(input);
    if (step == PagePlacement::RestoreSection) {
        if (SectionFocusArea::restore(*section, this)) {
            ProvisionalFocus::instance().clearProvisional();
            emit placed(window()->activeFocusItem());
            return;
        }
        input.restoreFailed = true;
        step = pagePlacementStep(input);
    }
    switch (step) {
    case PagePlacement::Stop:
    case PagePlacement::RestoreSection:
        return;
    case PagePlacement::Retry:
        schedule(generation, attempt + 1);
        return;
    case PagePlacement::FirstFocusable: {
        QQuickItem *first = focusable.first();
        ProvisionalFocus::instance().clearProvisional();
        first->forceActiveFocus(Qt::OtherFocusReason);
        if (pagePlacementScrolls(input.placementAllowed, m_scrollIntoView))
            vel::scrollIntoView(first, kPlacementScrollMs);
        emit placed(first);
        return;
    }
    }
}

// ---- sidebar placement ------------------------------------------------------------

NavInitialFocusArea::NavInitialFocusArea(QQuickItem *parent) : QQuickItem(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kFallbackMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_timerUnclaimedOnly)
            requestFocus(true);
        else
            followNavigation();
    });
}

void NavInitialFocusArea::setActiveIndex(int index) {
    if (index == m_activeIndex) return;
    m_activeIndex = index;
    emit activeIndexChanged();
    if (!m_complete || !holdsProvisionalFocus()) return;
    // The entries themselves may change with the index (the header's toggle
    // comes and goes with the width): look once they are laid out.
    const QPointer<NavInitialFocusArea> self(this);
    afterNextFrame(this, [self] {
        if (self) self->followActiveEntry();
    });
}

void NavInitialFocusArea::setActiveId(const QString &id) {
    if (id == m_activeId) return;
    m_activeId = id;
    emit activeIdChanged();
    if (!m_complete) return;
    m_pressesAtNavigation = InputModality::instance().pressCount();
    const QPointer<NavInitialFocusArea> self(this);
    afterNextFrame(this, [self] {
        if (self) self->followNavigation();
    });
    restartTimer(false);
}

void NavInitialFocusArea::followNavigation() {
    if (InputModality::instance().pressCount() != m_pressesAtNavigation) return;
    requestFocus(false);
}

void NavInitialFocusArea::setScope(QQuickItem *scope) {
    if (scope == m_scope) return;
    m_scope = scope;
    emit scopeChanged();
}

void NavInitialFocusArea::setPages(QQuickItem *pages) {
    if (pages == m_pages) return;
    m_pages = pages;
    emit pagesChanged();
}

void NavInitialFocusArea::componentComplete() {
    QQuickItem::componentComplete();
    m_complete = true;
    // The mark ends (a key, a page's placement): nothing left to watch for.
    connect(&ProvisionalFocus::instance(), &ProvisionalFocus::changed, this, [this] {
        if (!ProvisionalFocus::instance().filled()) watchFrames(false);
    });
    requestWhenUnclaimed();
}

void NavInitialFocusArea::requestWhenUnclaimed() {
    const QPointer<NavInitialFocusArea> self(this);
    // The page's own placement runs after the first frame; the sidebar waits
    // one more so a page that places focus wins.
    afterNextFrame(this, [self] {
        if (!self || !self->window()) return;
        afterNextFrame(self, [self] {
            if (self) self->requestFocus(true);
        });
    });
    restartTimer(true);
}

void NavInitialFocusArea::pageShown() {
    if (!m_complete || !m_pages || !holdsProvisionalFocus()) return;
    // The page places its first focus once it holds the focus (some only
    // when their content has arrived); the entry takes it back as it does
    // at start-up, and only if the page placed none.
    ProvisionalFocus::instance().clearProvisional();
    m_pages->forceActiveFocus(Qt::OtherFocusReason);
    requestWhenUnclaimed();
}

void NavInitialFocusArea::restartTimer(bool onlyIfUnclaimed) {
    m_timer.stop();
    m_timerUnclaimedOnly = onlyIfUnclaimed;
    m_timer.start();
}

QList<QQuickItem *> NavInitialFocusArea::entries() const {
    return traversalDescendants(m_scope ? m_scope.data() : const_cast<NavInitialFocusArea *>(this));
}

bool NavInitialFocusArea::holdsProvisionalFocus() const {
    const ProvisionalFocus &provisional = ProvisionalFocus::instance();
    QQuickWindow *w = window();
    QQuickItem *focused = w ? w->activeFocusItem() : nullptr;
    if (!provisional.filled() || !focused || provisional.item() != focused) return false;
    return isAncestorOrSelf(this, focused) || (m_scope && isAncestorOrSelf(m_scope, focused));
}

void NavInitialFocusArea::markOwn(QQuickItem *entry) {
    ProvisionalFocus::instance().markProvisional(entry);
    watchFrames(true);
}

void NavInitialFocusArea::requestFocus(bool onlyIfUnclaimed) {
    QQuickWindow *w = window();
    if (!w) return;
    if (onlyIfUnclaimed && focusClaimed(w)) return;
    const QList<QQuickItem *> list = entries();
    if (m_activeIndex < 0 || m_activeIndex >= list.size()) return;
    QQuickItem *entry = list.at(m_activeIndex);
    if (entry->hasActiveFocus()) return;
    QQuickItem *focused = w->activeFocusItem();
    // The user is working in the sidebar: leave the focus where it is. Focus
    // that fell back to a bare scope (its entry hidden as the rail's width
    // changed) is nobody's work.
    if (focused && !isBareScope(focused) &&
        (isAncestorOrSelf(this, focused) || (m_scope && isAncestorOrSelf(m_scope, focused))))
        return;
    entry->forceActiveFocus(Qt::OtherFocusReason);
    if (onlyIfUnclaimed)
        markOwn(entry);
    else
        ProvisionalFocus::instance().clearProvisional();
}

void NavInitialFocusArea::followActiveEntry() {
    if (!holdsProvisionalFocus()) return;
    const QList<QQuickItem *> list = entries();
    if (m_activeIndex < 0 || m_activeIndex >= list.size()) return;
    QQuickItem *entry = list.at(m_activeIndex);
    if (entry->hasActiveFocus()) return;
    entry->forceActiveFocus(Qt::OtherFocusReason);
    markOwn(entry);
}

void NavInitialFocusArea::watchFrames(bool on) {
    QObject::disconnect(m_frameWatch);
    m_frameWatch = {};
    if (!on || !window()) return;
    // Queued: the window tells of a frame from its render thread.
    m_frameWatch = connect(window(), &QQuickWindow::frameSwapped, this, &NavInitialFocusArea::yieldToPages,
                           Qt::QueuedConnection);
}

void NavInitialFocusArea::yieldToPages() {
    if (!ProvisionalFocus::instance().filled()) {
        watchFrames(false);
        return;
    }
    // Focus moved off the entry without a key (a pointer, the player): the
    // pages get it back only through the user.
    if (!m_pages || !holdsProvisionalFocus()) return;
    QQuickItem *target = focusTargetOf(m_pages);
    if (!target || target == m_pages || isBareScope(target) || !target->isVisible() || !target->isEnabled())
        return;
    ProvisionalFocus::instance().clearProvisional();
    m_pages->forceActiveFocus(Qt::OtherFocusReason);
}

// ---- page scroll memory -------------------------------------------------------------

ScrollMemory::ScrollMemory(QObject *parent) : QObject(parent) {
    m_location = appRouter().location();
    m_holdLimit.setSingleShot(true);
    m_holdLimit.setInterval(kHoldMs);
    connect(&m_holdLimit, &QTimer::timeout, this, [this] { release(); });
}

void ScrollMemory::setFlickable(QQuickItem *flickable) {
    if (flickable == m_flickable) return;
    m_flickable = flickable;
    emit flickableChanged();
    bind();
}

void ScrollMemory::setLocation(const QString &location) {
    if (location == m_location) return;
    m_location = location;
    emit locationChanged();
    bind();
}

void ScrollMemory::setKey(const QString &key) {
    if (key == m_key) return;
    m_key = key;
    emit keyChanged();
    bind();
}

void ScrollMemory::componentComplete() {
    m_complete = true;
    bind();
}

void ScrollMemory::bind() {
    if (!m_complete) return;
    for (const auto &c : std::as_const(m_connections)) disconnect(c);
    m_connections.clear();
    m_pending.reset();
    release();
    m_bucket = nullptr;
    if (m_restored) {
        m_restored = false;
        emit restoredChanged();
    }
    if (!m_flickable || m_location.isEmpty()) return;
    ScrollBucket *bucket = scrollStateRegistry().bucketFor(m_location);
    m_bucket = bucket;
    if (bucket->hasOffset(m_key)) m_pending = bucket->offset(m_key);
    QQuickItem *f = m_flickable;
    // Bound before: the view shows another location's or key's offset.
    if (std::exchange(m_bound, true) && !m_pending) f->setProperty("contentY", f->property("originY"));
    // The content may arrive later than the page, and a list's rows above
    // the view may turn out taller or shorter than it first guessed: the
    // offset is put back as they change.
    for (const char *sig : {SIGNAL(contentHeightChanged()), SIGNAL(originYChanged()), SIGNAL(heightChanged())})
        m_connections.append(connect(f, sig, this, SLOT(tryRestore())));
    m_connections.append(connect(f, SIGNAL(contentYChanged()), this, SLOT(contentMoved())));
    // A user who scrolls first keeps the position they chose.
    m_connections.append(connect(f, SIGNAL(movementStarted()), this, SLOT(userScrolled())));
    tryRestore();
}

void ScrollMemory::tryRestore() {
    if (!m_flickable) return;
    const std::optional<qreal> offset = m_pending ? m_pending : m_held;
    if (!offset) {
        setRestored();
        return;
    }
    // Not laid out yet: its height will come, and the restore with it.
    if (m_flickable->height() <= 0) return;
    // The view is moved while it lays out (a page setting its own place) and
    // tells of the new origin before the move itself.
    if (!m_pending && m_heldAtY && qAbs(m_flickable->property("contentY").toReal() - *m_heldAtY) > 0.5) {
        if (!clampedBelowHeld()) {
            release();
            return;
        }
        m_heldAtY = m_flickable->property("contentY").toReal();
    }
    const qreal originY = m_flickable->property("originY").toReal();
    const qreal maxY = originY + m_flickable->property("contentHeight").toReal() - m_flickable->height();
    const qreal target = originY + *offset;
    if (maxY < target) return;
    if (qAbs(m_flickable->property("contentY").toReal() - target) > 0.5) {
        // The move may lay the view out again and come back here.
        const bool outer = std::exchange(m_applying, true);
        m_flickable->setProperty("contentY", target);
        m_applying = outer;
        // Held for a while after each return to the place, not after the
        // first: rows built again on a busy machine may take longer.
        m_holdLimit.start();
    }
    if (m_pending) {
        m_held = m_pending;
        m_holdLimit.start();
    }
    if (m_held) m_heldAtY = m_flickable->property("contentY").toReal();
    setRestored();
}

bool ScrollMemory::clampedBelowHeld() const {
    if (!m_held || !m_flickable) return false;
    const qreal originY = m_flickable->property("originY").toReal();
    const qreal maxY = originY + m_flickable->property("contentHeight").toReal() - m_flickable->height();
    const qreal y = m_flickable->property("contentY").toReal();
    return originY + *m_held > maxY + 0.5 && y >= maxY - 0.5;
}

void ScrollMemory::contentMoved() {
    // The content shrank under the offset being held (rows built again,
    // a list's estimate of its rows corrected) and the view was pushed back
    // to its end: nobody chose that place, and the offset comes back as the
    // content grows again.
    if (!m_applying && clampedBelowHeld()) {
        m_heldAtY = m_flickable->property("contentY").toReal();
        return;
    }
    // Told again of the place the held offset left it at (a list lays itself
    // out after the move): still the held place.
    if (!m_applying && m_heldAtY && qAbs(m_flickable->property("contentY").toReal() - *m_heldAtY) <= 0.5) return;
    // Moved by someone else (the user, the page keeping its focus in view):
    // from here on that place is the one to keep.
    if (!m_applying) release();
    save();
}

void ScrollMemory::userScrolled() {
    release();
    setRestored();
}

void ScrollMemory::save() {
    if (!m_restored || !m_flickable || !m_bucket) return;
    // A view of no height shows nothing: it is being taken down (its anchors
    // gone with its page) or not laid out yet, and its offset is no place the
    // user left.
    if (m_flickable->height() <= 0) return;
    const qreal offset = m_flickable->property("contentY").toReal() - m_flickable->property("originY").toReal();
    static_cast<ScrollBucket *>(m_bucket.data())->setOffset(m_key, offset);
}

void ScrollMemory::setRestored() {
    m_pending.reset();
    if (m_restored) return;
    m_restored = true;
    emit restoredChanged();
}

void ScrollMemory::release() {
    m_held.reset();
    m_heldAtY.reset();
    m_holdLimit.stop();
}

} // namespace vel
