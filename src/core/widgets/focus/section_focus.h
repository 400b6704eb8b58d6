#pragma once
// Named focus sections of a page and the directional moves between them.
//
// A section (SectionFocusScope.qml over SectionFocusArea) remembers which of
// its items (SectionFocusItem.qml over SectionItemMarker) held focus last, in
// the process-wide SectionFocusRegistry, and is entered at that item when
// focus comes back. DpadTraversalPolicy (an item wrapping a window's content)
// answers the arrow keys nobody below consumed: it collects the focusable
// items of the focused item's scope, asks the geometric scorer, widens to the
// enclosing scope when nothing lies that way, and enters other sections at
// their entry item.
//
// Qt Quick has no focus-node tree of its own: an item counts as focusable
// when it takes Tab focus (activeFocusOnTab), is visible, enabled and not
// empty; scopes are items with the focus-scope flag (FocusScope, ListView,
// sections). A candidate belongs to its nearest enclosing section.

#include "core/widgets/focus/traversal_rules.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QKeyEvent;
class QQmlEngine;
class QJSEngine;

namespace vel {

class SectionItemMarker;
class SectionFocusArea;

// The one notifier of SectionFocusArea::registrations().
class SectionRegistrations : public QObject {
    Q_OBJECT
signals:
    // `section` was built into a window, or an item of it was.
    void registered(vel::SectionFocusArea *section);
};

// The focus route key of a page, given once on the item that holds the page
// (the shell's page loader, with the key of the route it builds the page
// for): `FocusRoute.key: Router.focusKeyOf(modelData)`. Every section and placement inside the
// page remembers and restores its focus under that key, with no key of
// their own. QML: the attached `FocusRoute.key`.
class FocusRouteAttached : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
public:
    explicit FocusRouteAttached(QObject *parent) : QObject(parent) {}
    QString key() const { return m_key; }
    void setKey(const QString &key);
    // The section to give the focus back to when the page is built: the
    // one that last held it on the route when the page was given the key,
    // read before the page was built, so the page's own first focus (a
    // detail page's Play), remembered as it is placed, does not stand in
    // for the section the person left. Asked again (the page built anew
    // under the same key), the route's memory as it stands.
    std::optional<QString> sectionToReturnTo();

signals:
    void keyChanged();

private:
    QString m_key;
    std::optional<QString> m_sectionOnEntry;
    bool m_entryTaken = false;
};

class FocusRoute : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FocusRoute only gives the attached key.")
    QML_ATTACHED(FocusRouteAttached)
public:
    static FocusRouteAttached *qmlAttachedProperties(QObject *object) { return new FocusRouteAttached(object); }
};

// The key of the page `item` lies in: the nearest key set by hand on a page
// placement, else the key of the route that holds the page; "" outside any
// page.
QString focusRouteKeyOf(const QQuickItem *item);
// Whether the route that holds `item`'s page is still the router's page
// (true outside any route).
bool focusRouteIsCurrent(const QQuickItem *item);

class SectionFocusArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sectionId READ sectionId WRITE setSectionId NOTIFY sectionIdChanged)
    // The page's route key ("" for none): the section that last held focus on
    // a route restores itself when it is built again.
    Q_PROPERTY(QString routeKey READ routeKey WRITE setRouteKey NOTIFY routeKeyChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY rightToLeftChanged)
public:
    explicit SectionFocusArea(QQuickItem *parent = nullptr);
    ~SectionFocusArea() override;

    QString sectionId() const { return m_sectionId; }
    void setSectionId(const QString &id);
    QString routeKey() const { return m_routeKey; }
    void setRouteKey(const QString &key);
    bool rightToLeft() const { return m_rtl; }
    void setRightToLeft(bool rtl);

    // The item focus should land on when the section is entered.
    QQuickItem *entry() const;
    // Focuses the entry and scrolls it to the middle; false without one.
    Q_INVOKABLE bool restoreHere();

    // The first live section named `sectionId` inside `within` (anywhere when
    // null) focuses its entry.
    static bool restore(const QString &sectionId, QQuickItem *within);
    static QQuickItem *resolveEntry(QQuickItem *scope);
    static bool isSection(QQuickItem *item);
    // The nearest section at or above `item`.
    static SectionFocusArea *sectionOf(QQuickItem *item);
    static const QList<SectionFocusArea *> &liveSections();
    // Tells of every section that joins a window, and of every item that
    // joins a section shown in one: what waits for a section to exist waits
    // on this.
    static SectionRegistrations &registrations();

signals:
    void sectionIdChanged();
    void routeKeyChanged();
    void rightToLeftChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    friend class SectionItemMarker;
    void watchWindow(QQuickWindow *window);
    // Tells registrations() once the section is complete and shown.
    void announce();
    void onActiveFocusItemChanged();
    // Notes `focused` as the section's item, and the section as its page's,
    // when it is an item of this section on the current page.
    void rememberFocused(QQuickItem *focused);
    void selfRestore(int attempt);
    void scheduleSelfRestore(int attempt);

    QString m_sectionId;
    QString m_routeKey;
    // The own key, else the key of the page that holds the section.
    QString effectiveRouteKey() const;
    bool m_rtl = false;
    // Built anew and not yet given back the item its route left it on.
    bool m_selfRestorePending = false;
    // The person's presses counted when the section was built: a key or
    // pointer pressed since says where the focus goes, and the self-restore
    // no longer takes it back.
    quint64 m_pressesAtBuild = 0;
    bool personActedSinceBuilt() const;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusConnection;
};

class SectionItemMarker : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString itemKey READ itemKey WRITE setItemKey NOTIFY itemKeyChanged)
public:
    explicit SectionItemMarker(QQuickItem *parent = nullptr) : QQuickItem(parent) {}
    QString itemKey() const { return m_key; }
    void setItemKey(const QString &key);
    // The nearest item marker at or above `item`, not looking past `stop`.
    static SectionItemMarker *markerOf(QQuickItem *item, QQuickItem *stop = nullptr);

signals:
    void itemKeyChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    QString m_key;
};

// Wraps a window's content and moves focus with the arrow keys that reach it.
// It also makes its window settle before every key that moves focus (see
// settleForNavigation).
class DpadTraversalItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(DpadTraversalPolicy)
public:
    explicit DpadTraversalItem(QQuickItem *parent = nullptr);

    // Moves focus from `origin` by geometry, never leaving `root` (the
    // window's content when null). False when nothing lies that way; focus
    // then stays.
    static bool inDirection(QQuickItem *origin, TraversalDirection direction, QQuickItem *root = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
};

// Whether a key press moves focus: an arrow, Tab or Shift+Tab.
bool isNavigationKey(const QKeyEvent *event);

// Finishes what `window` still builds off the frame (asynchronous loaders,
// the cards a list keeps beyond its edges) and lays out the views, rows and
// columns whose contents changed, as the next frame would. A page shown on a
// busy machine is still building and arranging itself for a while; a key
// pressed meanwhile would otherwise be answered from items not made yet and
// positions not yet final (a row below not there, two rows at one height).
// `engine` runs the incubation; without one only the layout is brought up
// to date.
void settleForNavigation(QQuickWindow *window, QQmlEngine *engine);

// The statics for QML: `SectionFocus.restore("home:rail", page)`, ...
class SectionFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static SectionFocus *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE bool restore(const QString &sectionId, QQuickItem *within) const {
        return SectionFocusArea::restore(sectionId, within);
    }
    Q_INVOKABLE QQuickItem *resolveEntry(QQuickItem *scope) const { return SectionFocusArea::resolveEntry(scope); }
    Q_INVOKABLE bool isSection(QQuickItem *item) const { return SectionFocusArea::isSection(item); }
    // key: Qt.Key_Up/Down/Left/Right; false for other keys or no move.
    Q_INVOKABLE bool move(QQuickItem *origin, int key, QQuickItem *root = nullptr) const;
    // Left or right from the focused item of a horizontal list view to the
    // neighbouring delegate, by index: the neighbour is built first when the
    // view has not built it yet (a row made again holds only what it shows at
    // first). False for other keys, at either end, or with nothing focused in
    // the list; the arrow then goes on to the geometric move.
    Q_INVOKABLE bool stepAlong(QQuickItem *list, int key) const;
    // Scrolls every flickable around `item` so it sits in the middle.
    Q_INVOKABLE void scrollIntoView(QQuickItem *item) const;
    // The same, only along the axes where `item` is not wholly in view: focus
    // that Tab moved onto something off screen is brought in, focus that
    // stays in sight leaves the page where it is. The window's bottom
    // `coveredBottom` pixels (what floats over the page there) count as out
    // of sight.
    Q_INVOKABLE void revealIfHidden(QQuickItem *item, qreal coveredBottom = 0) const;
    // Focus into a page from outside it (the sidebar) by the arrow `key`:
    // where the page's focus was left, while that still stands; else the
    // section that last held focus on `routeKey`; else the page's first
    // stop. False when the page has nothing to focus.
    Q_INVOKABLE bool enter(QQuickItem *within, const QString &routeKey, int key) const;
    // A page built anew whose own first focus is fixed (a detail page's
    // Play): for a key user, focus goes back to the section that last held
    // it on the page's route, as soon as that section and its item are
    // built (a page's content may come long after the page), unless the
    // person presses something first; after a while it gives up. The
    // section is the one the route held when the page was given its key
    // (FocusRouteAttached::sectionToReturnTo).
    Q_INVOKABLE void returnToRouteSection(QQuickItem *page) const;

private:
    SectionFocus() = default;
};

// Whether an item takes part in directional moves.
bool isFocusCandidate(const QQuickItem *item);
// Focuses `item` and scrolls every flickable around it to centre it.
void focusAndReveal(QQuickItem *item);
// With `onlyWhenHidden`, an axis along which the item lies wholly inside a
// flickable's view is left alone. The window's bottom `coveredBottom` pixels
// are no part of any view.
void scrollIntoView(QQuickItem *item, int durationMs, bool onlyWhenHidden = false, qreal coveredBottom = 0);

inline bool isAncestorOrSelf(const QQuickItem *ancestor, const QQuickItem *item) {
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p == ancestor) return true;
    return false;
}

} // namespace vel
