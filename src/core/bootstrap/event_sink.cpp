/*
 * Prints each event, then either hands it to the forwarder or queues it until attach supplies one.
 * Exceptions from the printer and the forwarder are swallowed here, so reporting a step does not
 * interrupt the start-up work that reports it.
 */
#include "event_sink.h"

#include "core/utils/logging.h"

namespace vel {

QString bootstrapEventValueText(const BootstrapEventValue &value) {
    if (const auto *text = std::get_if<QString>(&value)) return *text;
    return QString::number(std::get<qint64>(value));
}

QString formatBootstrapEvent(const QString &name, const BootstrapEventFields &fields) {
    QStringList pairs;
    for (const auto &[key, value] : fields) pairs.append(key + QLatin1Char('=') + bootstrapEventValueText(value));
    return name + QStringLiteral(" {") + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
}

BufferedBootstrapEventSink::BufferedBootstrapEventSink(Printer print) : m_print(std::move(print)) {
    if (!m_print) m_print = [](const QString &line) { printWithPrefix(QStringLiteral("[bootstrap] "), line); };
}

void BufferedBootstrapEventSink::emitEvent(const QString &name, const BootstrapEventFields &fields) {
    try {
        m_print(formatBootstrapEvent(name, fields));
    } catch (...) {
    }
    if (m_forwarder) {
        forward(name, fields);
        return;
    }
    // At 200 queued events the next one pushes out the oldest, so the latest steps are the ones
    // kept.
    m_queue.emplace_back(name, fields);
    while (m_queue.size() > size_t(kCapacity)) m_queue.pop_front();
}

void BufferedBootstrapEventSink::attach(Forwarder forwarder) {
    m_forwarder = std::move(forwarder);
    // The queue is moved to a local before the replay, so a forwarder that emits an event itself
    // cannot change the container being walked; with m_forwarder already set, such an event is
    // forwarded at once, ahead of those still waiting.
    auto queued = std::move(m_queue);
    m_queue.clear();
    for (const auto &[name, fields] : queued) forward(name, fields);
}

void BufferedBootstrapEventSink::forward(const QString &name, const BootstrapEventFields &fields) {
    try {
        m_forwarder(name, fields);
    } catch (...) {
        // Analytics must never break start-up.
    }
}

BufferedBootstrapEventSink &appBootstrapEventSink() {
    static BufferedBootstrapEventSink sink;
    return sink;
}

} // namespace vel
