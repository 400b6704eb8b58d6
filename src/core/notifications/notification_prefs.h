#pragma once
// Whether this device wants push notifications: one stored flag, true until
// read and when never stored.

#include <QObject>

namespace vel {

class PreferencesStore;

class NotificationPrefs : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
public:
    static constexpr auto kEnabledKey = "notifications.push_enabled";
    // Every desktop build may show notifications once it can receive them.
    static constexpr bool kPlatformDefaultEnabled = true;

    using StoreFn = std::function<PreferencesStore &()>;
    // `store`: where ensureHydrated and setEnabled find the preferences when
    // none was hydrated from (empty: the app's).
    explicit NotificationPrefs(StoreFn store = {}, QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    bool hydrated() const { return m_hydrated; }
    void hydrate(PreferencesStore &preferences);
    void ensureHydrated();
    // Takes effect and notifies at once, then stores the flag.
    void setEnabled(bool enabled);

signals:
    void changed();

private:
    StoreFn m_storeFn;
    PreferencesStore *m_store = nullptr;
    bool m_enabled = true;
    bool m_hydrated = false;
};

NotificationPrefs &demoNotificationPrefs();

} // namespace vel
