/*
 * Turns a playing/not playing flag into a screensaver inhibition on the session bus.
 * ScreenAwake::setActive takes a cookie from the current port on the way up and hands it back on
 * the way down. The port is looked up at each call, so a fake installed for tests replaces the
 * D-Bus one for both steps.
 */
#include "screen_awake.h"

#include "core/build_config.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDebug>

namespace vel {

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
ScreenAwakePort *g_testPort = nullptr;
} // namespace

std::optional<std::uint32_t> DbusScreenAwakePort::inhibit(const QString &reason) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusInterface screensaver(kService, kPath, kService, bus);
        if (screensaver.isValid()) {
            const QDBusReply<uint> reply =
                screensaver.call(QStringLiteral("Inhibit"), QString::fromLatin1(build::kDesktopId), reason);
            if (reply.isValid())
                return reply.value();
        }
    }
    // Reached when the bus, the interface or the reply fails. The flag keeps the log to one line
    // per port, however many videos start.
    if (!m_loggedAbsent) {
        m_loggedAbsent = true;
        qInfo().noquote() << "screen awake: no screensaver service on the session bus; the screen may sleep during videos";
    }
    return std::nullopt;
}

void DbusScreenAwakePort::uninhibit(std::uint32_t cookie) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusInterface screensaver(kService, kPath, kService, bus);
    if (screensaver.isValid())
        screensaver.call(QStringLiteral("UnInhibit"), uint(cookie));
}

ScreenAwakePort &screenAwakePort() {
    if (g_testPort)
        return *g_testPort;
    static DbusScreenAwakePort port;
    return port;
}

void setScreenAwakePortForTests(ScreenAwakePort *port) { g_testPort = port; }

void ScreenAwake::setActive(bool active) {
    // Repeated values stop here, so one inhibition is never taken twice and its cookie lost.
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        // Stays empty when the port refuses; `active` still turns true, and the later release is
        // skipped.
        m_cookie = screenAwakePort().inhibit(QStringLiteral("Playing a video"));
    } else if (m_cookie) {
        screenAwakePort().uninhibit(*m_cookie);
        m_cookie.reset();
    }
    emit activeChanged();
}

} // namespace vel
