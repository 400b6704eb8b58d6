#pragma once
// The state of the profile pages and sheets: the "Watching as" page that
// performs a switch, the management list, the editor, the switcher sheet and
// the active profile's name. Each load is guarded by a generation and the
// page's life token, so an answer that arrives after the page moved on or
// closed changes nothing.

#include "core/utils/lifetime.h"
#include "features/profiles/profile.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vel {

QString profileLevelLabel(const QString &maturityLevel);
int clampedAvatarIndex(int index);
// The generated artwork of avatar i (clamped).
qint64 avatarArtSeed(int index);

class PlaybackProfileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString profileId READ profileId WRITE setProfileId NOTIFY changed)
    // "loading", "found", "notFound", "locked", "error"
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(qint64 artSeed READ artSeed NOTIFY changed)
public:
    explicit PlaybackProfileModel(QObject *parent = nullptr);
    ~PlaybackProfileModel() override;

    QString profileId() const { return m_id; }
    // A new id starts a new resolve; the old one's answer is dropped.
    void setProfileId(const QString &id);
    QString status() const { return m_status; }
    QString name() const { return m_profile ? m_profile->name : QString(); }
    qint64 artSeed() const { return m_profile ? m_profile->artSeed() : 0; }

    Q_INVOKABLE void unlock();

signals:
    void changed();

private:
    QCoro::Task<> resolve(QString id, quint64 generation);
    QCoro::Task<> runUnlock(Profile shown);
    void setState(QString status, std::optional<Profile> profile);

    QString m_id;
    QString m_status = QStringLiteral("loading");
    std::optional<Profile> m_profile;
    quint64 m_generation = 0;
    LifeToken m_life;
};

class ProfileManagementModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "loading", "error", "signIn" (the service wants a signed-in user), "ready"
    Q_PROPERTY(QString status READ status NOTIFY changed)
    // [{id, name, avatarIndex, levelLabel, restricted, active, accessibleLabel}]
    Q_PROPERTY(QVariantList profiles READ profiles NOTIFY changed)
public:
    explicit ProfileManagementModel(QObject *parent = nullptr);
    ~ProfileManagementModel() override;

    QString status() const { return m_status; }
    QVariantList profiles() const;

    Q_INVOKABLE void reload();
    // Opens the editor for the id, or for a new profile with "".
    Q_INVOKABLE void open(const QString &profileId);
    // The sign-in page, returning here afterwards.
    Q_INVOKABLE void signIn();

signals:
    void changed();
    void reloadFinished();

private:
    QCoro::Task<> load(quint64 generation);
    QCoro::Task<> runOpen(QString profileId);

    QString m_status = QStringLiteral("loading");
    QList<Profile> m_profiles;
    quint64 m_generation = 0;
    LifeToken m_life;
};

class ProfileEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set once by the page; "" for a new profile.
    Q_PROPERTY(QString profileId READ profileId WRITE setProfileId NOTIFY changed)
    Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(int avatarIndex READ avatarIndex WRITE setAvatarIndex NOTIFY changed)
    Q_PROPERTY(QString level READ level WRITE setLevel NOTIFY changed)
    Q_PROPERTY(bool pinStored READ pinStored NOTIFY changed)
    // "loading", "ready", "notFound", "error"
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool saveFailed READ saveFailed NOTIFY changed)
public:
    static constexpr int kMaxNameLength = 100;
    explicit ProfileEditorModel(QObject *parent = nullptr);
    ~ProfileEditorModel() override;

    QString profileId() const { return m_id.value_or(QString()); }
    void setProfileId(const QString &id);
    bool isNew() const { return !m_id.has_value(); }
    QString name() const { return m_name; }
    // Typing clears a shown name error.
    void setName(const QString &name);
    int avatarIndex() const { return m_avatarIndex; }
    void setAvatarIndex(int index);
    QString level() const { return m_level; }
    void setLevel(const QString &level);
    bool pinStored() const { return m_pinStored; }
    QString status() const { return m_status; }
    QString nameError() const { return m_nameError; }
    bool busy() const { return m_busy; }
    bool saveFailed() const { return m_saveFailed; }

    // Starts loading; the page calls it once it has its id.
    Q_INVOKABLE void start();
    Q_INVOKABLE void save();
    Q_INVOKABLE void deleteProfile();
    Q_INVOKABLE void setOrChangePin();
    Q_INVOKABLE void removePin();

signals:
    void changed();
    void toastRequested(const QString &text, bool isError);

private:
    QCoro::Task<> load();
    QCoro::Task<> runSave();
    QCoro::Task<> runDelete();
    QCoro::Task<> runSetPin();
    QCoro::Task<> runRemovePin();

    std::optional<QString> m_id;
    QString m_name;
    int m_avatarIndex = 0;
    QString m_level = QStringLiteral("adult");
    std::optional<QString> m_loadedLevel;
    bool m_pinStored = false;
    QString m_status = QStringLiteral("loading");
    QString m_nameError;
    bool m_busy = false;
    bool m_saveFailed = false;
    bool m_started = false;
    LifeToken m_life;
};

class ProfileSwitcherModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "loading", "error", "ready"
    Q_PROPERTY(QString status READ status NOTIFY changed)
    // [{id, name, avatarSeed, active}]; avatarSeed as the management rows draw it
    Q_PROPERTY(QVariantList profiles READ profiles NOTIFY changed)
    // Whether the sheet is still shown: once it is closed (its exit may still
    // be on screen) nothing it started goes on, no prompt opens and no
    // switch happens.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)
public:
    explicit ProfileSwitcherModel(QObject *parent = nullptr);
    ~ProfileSwitcherModel() override;
    QString status() const { return m_status; }
    QVariantList profiles() const;
    bool shown() const { return !m_life.ended(); }
    void setShown(bool shown);

    Q_INVOKABLE void select(const QString &profileId);
    Q_INVOKABLE void manage();

signals:
    void changed();
    // The sheet closes, then the location changes.
    void closeRequested();

private:
    QCoro::Task<> load();
    QCoro::Task<> runSelect(QString profileId);

    QString m_status = QStringLiteral("loading");
    QList<Profile> m_profiles;
    LifeToken m_life;
};

// The active profile's name, from one listing made when it is created.
class ActiveProfileNameModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name NOTIFY changed)
public:
    explicit ActiveProfileNameModel(QObject *parent = nullptr);
    ~ActiveProfileNameModel() override;
    QString name() const;

signals:
    void changed();

private:
    QCoro::Task<> load();
    std::optional<QList<Profile>> m_profiles;
    LifeToken m_life;
};

// The account hub's sign-out.
class AccountHubModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit AccountHubModel(QObject *parent = nullptr);
    ~AccountHubModel() override;
    // Signs out after the confirmation was given; then home while shown.
    Q_INVOKABLE void signOut(bool allDevices);
    // The hub, unless it is already shown.
    Q_INVOKABLE static void openHub();
    // "/settings?from=" + the current location.
    Q_INVOKABLE static void openSettings();
    // Whether a path belongs to the profile pages.
    Q_INVOKABLE static bool isProfileFamily(const QString &path);
    Q_INVOKABLE static void goAuthRoute(const QString &target);

private:
    QCoro::Task<> runSignOut(bool allDevices);
    LifeToken m_life;
};

} // namespace vel
