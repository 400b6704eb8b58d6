#pragma once
// The explore landing's state: the discovery rails (item rails filtered for
// the active viewing profile) and the recent searches. One per page life.

#include "core/utils/lifetime.h"
#include "features/explore/rail.h"
#include "features/explore/recent_searches_store.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <functional>
#include <memory>

namespace vel {

class ExploreRepository;
class PreferencesStore;
class ProfileListFilter;

class ExploreController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList rails READ railsForQml NOTIFY changed)
    Q_PROPERTY(QStringList recentSearches READ recentSearches NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
public:
    struct Dependencies {
        // Defaults: profileListFilter(), isSignedIn().
        ProfileListFilter *profiles = nullptr;
        std::function<bool()> authenticated;
        // Defaults to a store over `preferences`.
        std::unique_ptr<RecentSearchesStore> recentStore;
        PreferencesStore *preferences = nullptr;
    };

    // Starts the landing load at once.
    ExploreController(ExploreRepository &repository, Dependencies dependencies, QObject *parent = nullptr);
    ~ExploreController() override;

    const QList<Rail> &rails() const { return m_rails; }
    QStringList recentSearches() const { return m_recentSearches; }
    bool loading() const { return m_loading; }
    // The failure of the last landing load; null when it succeeded.
    std::exception_ptr error() const { return m_error; }
    QString errorText() const;

    // Drops what the rail source cached, then loads again.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void persistRecent(const QString &query);
    Q_INVOKABLE void removeRecent(const QString &query);
    Q_INVOKABLE void clearRecents();
    // Later completions change nothing and notify nobody.
    Q_INVOKABLE void dispose();

signals:
    void changed();

private:
    QCoro::Task<> loadLanding();
    QCoro::Task<> updateRecent(int op, QString query);
    QVariantList railsForQml() const;
    void notify();

    ExploreRepository &m_repository;
    ProfileListFilter &m_profiles;
    std::function<bool()> m_authenticated;
    std::unique_ptr<RecentSearchesStore> m_store;
    // Tasks in flight hold this, so a controller deleted under them is seen.
    LifeToken m_life;
    QList<Rail> m_rails;
    QStringList m_recentSearches;
    quint64 m_recentEdits = 0;
    bool m_loading = false;
    std::exception_ptr m_error;
    bool m_disposed = false;
};

} // namespace vel
