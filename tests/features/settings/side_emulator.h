#pragma once
// The side endpoints of the service emulator (devices, releases, Telegram,
// reports) for one test: its hooks, sent straight to the emulator.

#include "features/support/home_emulator.h"

namespace vel::test {

class SideHooks {
public:
    explicit SideHooks(const Emulator &emulator) : m_hooks(emulator) {}
    void reset() { m_hooks.send("DELETE", QStringLiteral("/_test/side")); }
    // The next `count` requests of `path` (an API path as sent) answer so.
    void answer(const QString &path, int status, const std::optional<QByteArray> &body = std::nullopt,
                const std::string &code = "INTERNAL_ERROR", int delayMs = 0, int count = 1, const std::string &retryAfter = {}) {
        Json b = {{"path", path.toStdString()}, {"status", status}, {"code", code}, {"delay_ms", delayMs}, {"count", count}};
        if (body) b["body"] = body->toStdString();
        if (!retryAfter.empty()) b["retry_after"] = retryAfter;
        m_hooks.send("PUT", QStringLiteral("/_test/side/answers"), b);
    }
    void telegram(const Json &settings) { m_hooks.send("PUT", QStringLiteral("/_test/side/telegram"), settings); }
    // [{method, path, body, authorized}]
    Json requests() { return json::parse(m_hooks.send("GET", QStringLiteral("/_test/side/requests")))["data"]; }

private:
    HomeHooks m_hooks;
};

} // namespace vel::test
