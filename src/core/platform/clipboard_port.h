#pragma once
// Putting a text on the system clipboard (legal and release addresses, share
// texts, Telegram codes and bot links). Tests install an in-memory one and
// read back what was copied.

#include <QString>
#include <QStringList>

#include <memory>

namespace vel {

class ClipboardPort {
public:
    virtual ~ClipboardPort() = default;
    virtual void setText(const QString &text) = 0;
};

// Keeps every text it was given, newest last.
class InMemoryClipboardPort final : public ClipboardPort {
public:
    void setText(const QString &text) override { copied.append(text); }
    QString text() const { return copied.isEmpty() ? QString() : copied.last(); }
    QStringList copied;
};

// The process-wide clipboard: the desktop's once a GUI application exists, an
// in-memory one in processes without one.
ClipboardPort &clipboardPort();
// Replaces it (tests); nullptr goes back to the default.
void installClipboardPort(std::unique_ptr<ClipboardPort> port);

} // namespace vel
