#pragma once
// The application's own back history. A desktop window has no browser
// history, so every location the router takes is recorded here, "back"
// navigates to the previous recorded location, and listeners learn whether a
// back step exists and how the current entry was reached.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

class Router;
class ScrollStateRegistry;

// A namespace type of its own: QML reads the values as HistoryEnums.Back.
namespace HistoryEnums {
Q_NAMESPACE
QML_ELEMENT
enum class HistoryMove { None, Push, Replace, Back, Forward };
Q_ENUM_NS(HistoryMove)
} // namespace HistoryEnums
using HistoryEnums::HistoryMove;

// QML: `HistoryService.index`, `.canGoBack`, `.lastMove`, `.back()`, ...
// (the process-wide appHistory()).
class HistoryService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(QStringList entries READ entries NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
    Q_PROPERTY(vel::HistoryEnums::HistoryMove lastMove READ lastMove NOTIFY changed)
    Q_PROPERTY(QString currentLocation READ currentLocationOrEmpty NOTIFY changed)
public:
    // Records into `scroll` which locations must start at the top.
    explicit HistoryService(ScrollStateRegistry &scroll, QObject *parent = nullptr);
    static HistoryService *create(QQmlEngine *, QJSEngine *);

    // Starts a new history over the router: its current location becomes
    // entry 0. Detaches from any earlier router first. Does not notify.
    void attach(Router *router);
    // Stops listening; entries and index stay.
    void detach();

    int index() const { return m_index; }
    QStringList entries() const { return m_entries; }
    bool canGoBack() const { return m_index >= 1; }
    bool canGoForward() const { return m_index >= 0 && m_index + 1 < m_entries.size(); }
    HistoryMove lastMove() const { return m_lastMove; }
    bool replacePending() const { return m_replacePending; }
    Router *router() const { return m_router; }
    // The last location the router reported, else the entry at index.
    std::optional<QString> currentLocation() const;

    // Asks the router for the previous entry; the index moves only when the
    // router reports that location. Nothing at the first entry.
    Q_INVOKABLE void back();
    void backWithRouter(Router &router);
    // The same towards the entry after the current one, if any.
    Q_INVOKABLE void forward();
    void forwardWithRouter(Router &router);
    // The next recorded change replaces the current entry instead of adding one.
    bool replaceNext();
    // Withdraws replaceNext() when the navigation it was meant for never
    // happened (the router stayed where it was).
    void cancelReplaceNext() { m_replacePending = false; }

    // The page a standalone page was opened over, when the standalone page
    // took that page's entry (empty otherwise). A standalone page opened from
    // another keeps the first one's origin: they stand in the same entry.
    QString currentOrigin() const;
    // Gives the current entry back to `location` (the page it stood in for):
    // recorded as a step back onto that page, which finds its saved state
    // again, and not as a new visit. A redirect elsewhere is a replace.
    void returnTo(Router &router, const QString &location);
    // A new history that starts at the router's location, for a new person:
    // nothing before it can be stepped back to. Notifies.
    void startOver();

signals:
    // After every recorded change.
    void changed();

private:
    void onRouterChanged();
    void setEntry(int position, const QString &location, const QString &origin);
    QString currentLocationOrEmpty() const { return currentLocation().value_or(QString()); }

    ScrollStateRegistry &m_scroll;
    QPointer<Router> m_router;
    QMetaObject::Connection m_connection;
    QStringList m_entries;
    // Beside each entry, the location its standalone page stands in for.
    QStringList m_origins;
    int m_index = -1;
    std::optional<QString> m_current;
    std::optional<HistoryMove> m_pendingMove;
    bool m_replacePending = false;
    std::optional<QString> m_pendingReturn;
    HistoryMove m_lastMove = HistoryMove::None;
};

// The process-wide history, created on first use, never destroyed. The
// start-up wiring attaches it to appRouter().
HistoryService &appHistory();

} // namespace vel
