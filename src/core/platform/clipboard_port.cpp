/*
 * Routes copied text through one replaceable process-wide port, created on first use.
 */
#include "core/platform/clipboard_port.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vel {

namespace {

class SystemClipboardPort final : public ClipboardPort {
public:
    void setText(const QString &text) override {
        // Checked on every call, so a port made before the GUI application switches to the desktop
        // clipboard once that exists.
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) app->clipboard()->setText(text);
        else m_fallback.setText(text);
    }

private:
    InMemoryClipboardPort m_fallback;
};

std::unique_ptr<ClipboardPort> &slot() {
    static std::unique_ptr<ClipboardPort> port = std::make_unique<SystemClipboardPort>();
    return port;
}

} // namespace

ClipboardPort &clipboardPort() { return *slot(); }

void installClipboardPort(std::unique_ptr<ClipboardPort> port) {
    // Destroys the previous port, so references obtained earlier from clipboardPort() become
    // invalid.
    slot() = port ? std::move(port) : std::make_unique<SystemClipboardPort>();
}

} // namespace vel
