#pragma once
// Start-up events ("bootstrap_started", "bootstrap_domain_attempt", …). Each is
// printed at once; until the analytics side attaches a forwarder they wait in a
// bounded queue, then they go straight to it.

#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <utility>
#include <variant>

namespace vel {

using BootstrapEventValue = std::variant<QString, qint64>;
// In emission order: the printed line and the forwarder see the fields as given.
using BootstrapEventFields = QList<std::pair<QString, BootstrapEventValue>>;

QString bootstrapEventValueText(const BootstrapEventValue &value);
// "name {key=value, key=value}"; "name {}" without fields.
QString formatBootstrapEvent(const QString &name, const BootstrapEventFields &fields);

class BufferedBootstrapEventSink {
public:
    static constexpr int kCapacity = 200;
    using Printer = std::function<void(const QString &line)>;
    using Forwarder = std::function<void(const QString &name, const BootstrapEventFields &fields)>;

    // The default printer writes "[bootstrap] " + the event on the console.
    explicit BufferedBootstrapEventSink(Printer print = {});

    void emitEvent(const QString &name, const BootstrapEventFields &fields = {});
    // Hands the queued events to `forwarder` in order, then forwards each new one.
    void attach(Forwarder forwarder);
    int queuedCount() const { return int(m_queue.size()); }

private:
    void forward(const QString &name, const BootstrapEventFields &fields);

    Printer m_print;
    Forwarder m_forwarder;
    std::deque<std::pair<QString, BootstrapEventFields>> m_queue;
};

// The process-wide sink the resolver and the controller share.
BufferedBootstrapEventSink &appBootstrapEventSink();

} // namespace vel
