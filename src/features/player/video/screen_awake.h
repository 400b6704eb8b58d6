#pragma once
// Keeps the screen awake while a video plays. mpv's own option needs a
// window of its own, so the desktop's screensaver is asked directly over
// D-Bus (org.freedesktop.ScreenSaver Inhibit/UnInhibit).

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

namespace vel {

class ScreenAwakePort {
public:
    virtual ~ScreenAwakePort() = default;
    // A cookie to release it with; none when the service is absent.
    virtual std::optional<std::uint32_t> inhibit(const QString &reason) = 0;
    virtual void uninhibit(std::uint32_t cookie) = 0;
};

class DbusScreenAwakePort final : public ScreenAwakePort {
public:
    std::optional<std::uint32_t> inhibit(const QString &reason) override;
    void uninhibit(std::uint32_t cookie) override;

private:
    bool m_loggedAbsent = false;
};

// The process-wide port; tests install a fake.
ScreenAwakePort &screenAwakePort();
void setScreenAwakePortForTests(ScreenAwakePort *port);

// Holds the inhibition while `active`.
class ScreenAwake : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    explicit ScreenAwake(QObject *parent = nullptr) : QObject(parent) {}
    ~ScreenAwake() override { setActive(false); }
    bool active() const { return m_active; }
    void setActive(bool active);

signals:
    void activeChanged();

private:
    bool m_active = false;
    std::optional<std::uint32_t> m_cookie;
};

} // namespace vel
