#pragma once
// The small pieces around sign-in: the route to resume afterwards, the rules
// for the "from" return target of the sign-in pages, the sign-in form checks,
// and the watch list and likes that a guest's data is copied into.

#include "core/navigation/router.h" // authReturnTarget
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace vel {

class HistoryService;
class Router;

// One optional route, set just before a guest is sent to sign in.
class PendingIntent {
public:
    void set(const QString &route) { m_route = route; }
    std::optional<QString> consume() {
        std::optional<QString> route = m_route;
        m_route.reset();
        return route;
    }
    bool has() const { return m_route.has_value(); }

private:
    std::optional<QString> m_route;
};

PendingIntent &demoPendingIntent();

// `target` with "from" set to the safe return target, else `target`.
QString authLocation(const QString &target, const QString &from);
void goAuth(Router &router, HistoryService &history, const QString &target, const QString &from);
// The page left by a completed sign-in gives its history entry to the
// destination.
void goAfterAuth(Router &router, HistoryService &history, const QString &destination);
void closeAuth(Router &router, HistoryService &history, const QString &from);

// Whether a failed request was the service asking for a signed-in user
// (HTTP 401): a guest is then asked to sign in, not told that the connection
// failed.
bool failureNeedsSignIn(const std::exception_ptr &failure);
// The sign-in page of the app's router, coming back to the current location
// afterwards.
void goSignInFromHere();

// Message keys, or nothing when the value is fine.
std::optional<QString> validateAuthEmail(const QString &value);
std::optional<QString> validateDisplayName(const QString &value);

// A per-profile list of item ids (the watch list, the likes). The library
// owns the real ones; until it lands they live in memory.
class ProfileIdListPort {
public:
    virtual ~ProfileIdListPort() = default;
    virtual QStringList ids(const QString &profileId) const = 0;
    // Appends unless present.
    virtual void add(const QString &profileId, const QString &id) = 0;
};

class InMemoryProfileIdList final : public ProfileIdListPort {
public:
    QStringList ids(const QString &profileId) const override { return m_lists.value(profileId); }
    void add(const QString &profileId, const QString &id) override {
        QStringList &list = m_lists[profileId];
        if (!list.contains(id)) list.append(id);
    }

private:
    QHash<QString, QStringList> m_lists;
};

ProfileIdListPort &watchlistPort();
ProfileIdListPort &favoritesPort();
// Start-up installs the library's lists; null goes back to memory.
void installWatchlistPort(ProfileIdListPort *port);
void installFavoritesPort(ProfileIdListPort *port);

} // namespace vel
