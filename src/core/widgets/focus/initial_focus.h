#pragma once
// Focus that is placed without a key press: the page's first focus when it is
// shown or comes back (DpadInitialFocus.qml over PageInitialFocusArea), the
// sidebar's active entry at start-up (DpadNavInitialFocus.qml over
// NavInitialFocusArea), and the process-wide "provisional" mark on that
// sidebar focus, which a page placement may take over until the user presses
// a key. The decisions are the plain rules of traversal_rules.h; this file
// only gathers their inputs from the scene and defers work to the next frame.

#include <QObject>
#include <QQmlParserStatus>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

// The one focus item the sidebar took on its own, until the next key press.
// QML: `ProvisionalFocus.markProvisional(item)`, `.clearProvisional()`,
// `.item`.
class ProvisionalFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem *item READ item NOTIFY changed)
    Q_PROPERTY(bool filled READ filled NOTIFY changed)
public:
    static ProvisionalFocus &instance();
    static ProvisionalFocus *create(QQmlEngine *, QJSEngine *);

    QQuickItem *item() const { return m_item; }
    bool filled() const { return m_filled; }

    // Fills the slot; the key watch starts with the first fill.
    Q_INVOKABLE void markProvisional(QQuickItem *item);
    // Empties the slot and stops the key watch; nothing when empty.
    Q_INVOKABLE void clearProvisional();
    // After `frames` frames, focuses `item` and marks it provisional, but only
    // while it is shown and nothing else holds focus.
    Q_INVOKABLE void placeWhenUnclaimed(QQuickItem *item, int frames);

signals:
    void changed();

protected:
    // Any key going down ends the mark; the event is never consumed.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ProvisionalFocus() = default;
    QPointer<QQuickItem> m_item;
    bool m_filled = false;
};

// Whether placing focus now would take it from something that holds it.
// Nothing holds it when no item is focused, a bare focus scope is, or the
// provisional sidebar focus is; nor when it was left on another page of
// `navigator` (the item holding the pages) than the one `area` sits in.
bool focusIsHeld(QQuickItem *area, QQuickItem *navigator);
// A focus scope that is no stop itself: focus resting on it shows no ring
// and no arrow moves it.
bool isBareScope(const QQuickItem *item);
// An item other than a bare focus scope has active focus in `window`.
bool focusClaimed(QQuickWindow *window);
// The item that would take the active focus if `scope` took it now: its
// chain of focused items down through the focus scopes.
QQuickItem *focusTargetOf(QQuickItem *scope);
// The focusable items below `scope` in Tab order; none when the scope itself
// is hidden or disabled.
QList<QQuickItem *> traversalDescendants(QQuickItem *scope);

// Runs `step` once after the window's next frame while `owner` lives.
void afterNextFrame(QQuickItem *owner, std::function<void()> step);

class PageInitialFocusArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Scroll the placed item into view also for pointer users.
    Q_PROPERTY(bool scrollIntoView READ scrollIntoView WRITE setScrollIntoView NOTIFY scrollIntoViewChanged)
    // The page's focus route key, when it is not the key of the route that
    // holds the page (a page built outside the shell's routes): the section
    // remembered for it in SectionFocusRegistry is where focus goes back to.
    Q_PROPERTY(QString routeKey READ routeKey WRITE setRouteKey NOTIFY routeKeyChanged)
    // Whether the page is the current one of its navigator; a page outside
    // any navigator stays current.
    Q_PROPERTY(bool current READ current WRITE setCurrent NOTIFY currentChanged)
    // The item that holds this page and its siblings (a stack of pages);
    // focus left on another of its pages does not count as held.
    Q_PROPERTY(QQuickItem *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
    // Whether the area places focus at all; a page frame that leaves its
    // first focus to the user keeps the area and switches it off.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    explicit PageInitialFocusArea(QQuickItem *parent = nullptr);
    ~PageInitialFocusArea() override;

    bool scrollIntoView() const { return m_scrollIntoView; }
    void setScrollIntoView(bool on);
    QString routeKey() const { return m_routeKey; }
    void setRouteKey(const QString &key);
    bool current() const { return m_current; }
    void setCurrent(bool current);
    QQuickItem *navigator() const { return m_navigator; }
    void setNavigator(QQuickItem *navigator);
    int generation() const { return m_generation; }
    bool active() const { return m_active; }
    void setActive(bool active);

    // A new placement; earlier pending ones die at their next frame.
    Q_INVOKABLE void start();

signals:
    void scrollIntoViewChanged();
    void routeKeyChanged();
    void currentChanged();
    void navigatorChanged();
    void generationChanged();
    void activeChanged();
    // Focus went to `item` (for tests and page logic).
    void placed(QQuickItem *item);

protected:
    void componentComplete() override;

private:
    void schedule(int generation, int attempt);
    void place(int generation, int attempt);

    bool m_scrollIntoView = true;
    bool m_active = true;
    QString m_routeKey;
    bool m_current = true;
    bool m_complete = false;
    QPointer<QQuickItem> m_navigator;
    int m_generation = 0;
};

class NavInitialFocusArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Index of the active entry among the traversable items of `scope`.
    Q_PROPERTY(int activeIndex READ activeIndex WRITE setActiveIndex NOTIFY activeIndexChanged)
    Q_PROPERTY(QString activeId READ activeId WRITE setActiveId NOTIFY activeIdChanged)
    // The sidebar's focus scope; the area itself when null.
    Q_PROPERTY(QQuickItem *scope READ scope WRITE setScope NOTIFY scopeChanged)
    // The focus scope that holds the pages. Pages place their first focus by
    // their own chain of `focus: true`, often only once their content has
    // arrived; while the entry's focus is provisional, such a focus wins.
    Q_PROPERTY(QQuickItem *pages READ pages WRITE setPages NOTIFY pagesChanged)
    // A focus request is still to come (the fallback timer runs); for tests.
    Q_PROPERTY(bool pending READ pending)
public:
    static constexpr int kFallbackMs = 350;

    explicit NavInitialFocusArea(QQuickItem *parent = nullptr);

    int activeIndex() const { return m_activeIndex; }
    void setActiveIndex(int index);
    QString activeId() const { return m_activeId; }
    void setActiveId(const QString &id);
    QQuickItem *scope() const { return m_scope; }
    void setScope(QQuickItem *scope);
    QQuickItem *pages() const { return m_pages; }
    void setPages(QQuickItem *pages);
    bool pending() const { return m_timer.isActive(); }

    // Focuses the active entry unless the user works in the sidebar; with
    // `onlyIfUnclaimed` only while nothing else holds focus, and then marked
    // provisional.
    Q_INVOKABLE void requestFocus(bool onlyIfUnclaimed = false);
    // A page was built under `pages`. While the entry's focus is provisional
    // the page gets the focus to place its own first focus; the entry takes
    // it back, still provisional, only when the page leaves it unclaimed.
    Q_INVOKABLE void pageShown();

signals:
    void activeIndexChanged();
    void activeIdChanged();
    void scopeChanged();
    void pagesChanged();

protected:
    void componentComplete() override;

private:
    void restartTimer(bool onlyIfUnclaimed);
    // The entry of a navigation made from the sidebar takes the focus, unless
    // the person pressed something since: a key pressed on a slow machine
    // before this runs has already said where the focus goes.
    void followNavigation();
    // After the second frame, and by the fallback timer: the active entry,
    // provisionally, while nothing else holds the focus.
    void requestWhenUnclaimed();
    QList<QQuickItem *> entries() const;
    // The entry's focus is still provisional: the window's focus is the
    // marked item, and it lies in the sidebar.
    bool holdsProvisionalFocus() const;
    void markOwn(QQuickItem *entry);
    // A provisional focus moves on to the entry that became active.
    void followActiveEntry();
    // Once a frame while the mark lasts: hands the focus to the pages when
    // they have settled on one of their own.
    void yieldToPages();
    void watchFrames(bool on);

    int m_activeIndex = -1;
    QString m_activeId;
    QPointer<QQuickItem> m_scope;
    QPointer<QQuickItem> m_pages;
    QMetaObject::Connection m_frameWatch;
    bool m_complete = false;
    bool m_timerUnclaimedOnly = true;
    quint64 m_pressesAtNavigation = 0;
    QTimer m_timer;
};

// A page's vertical scroll position kept in the location's scroll bucket:
// back to the page finds it again; a new visit starts at the top. A page that
// stays while its location or key changes (one page for many locations)
// moves to the new key's offset, or to the top when it has none.
//
// The offset comes back once the content is tall enough to hold it, and is
// held while the content goes on settling (rows built off the frame, a list
// that corrects its estimate of the rows above, a header that grows): each
// change of the content's size or origin puts the view back at the offset,
// until the user or the page moves the view or kHoldMs pass.
class ScrollMemory : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    // The page's location; the router's location when the memory is made
    // if left empty.
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY locationChanged)
    // The flickable's name inside the bucket.
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(bool restored READ restored NOTIFY restoredChanged)
public:
    static constexpr int kHoldMs = 5000;

    explicit ScrollMemory(QObject *parent = nullptr);

    QQuickItem *flickable() const { return m_flickable; }
    void setFlickable(QQuickItem *flickable);
    QString location() const { return m_location; }
    void setLocation(const QString &location);
    QString key() const { return m_key; }
    void setKey(const QString &key);
    bool restored() const { return m_restored; }

    void classBegin() override { m_complete = false; }
    // Asking for a bucket counts as a visit: only once every property is set.
    void componentComplete() override;

signals:
    void flickableChanged();
    void locationChanged();
    void keyChanged();
    void restoredChanged();

private slots:
    void tryRestore();
    void contentMoved();
    void userScrolled();

private:
    void bind();
    void save();
    // The view stands at the end of content too short for the held offset.
    bool clampedBelowHeld() const;
    void setRestored();
    void release();

    QPointer<QQuickItem> m_flickable;
    QString m_location;
    QString m_key = QStringLiteral("page");
    QPointer<QObject> m_bucket;
    // The offset still to come back, until the content can hold it.
    std::optional<qreal> m_pending;
    // The offset that came back, held while the content settles.
    std::optional<qreal> m_held;
    // Where the held offset last left the view: a view found elsewhere was
    // moved by someone else, whose place wins.
    std::optional<qreal> m_heldAtY;
    bool m_applying = false;
    QTimer m_holdLimit;
    bool m_restored = false;
    bool m_complete = true;
    bool m_bound = false;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace vel
