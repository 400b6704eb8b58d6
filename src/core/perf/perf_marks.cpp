/*
 * Stamps each mark with monotonic time, logs it and appends it to one in-process list, which the
 * other functions copy, count or clear.
 */
#include "core/perf/perf_marks.h"

#include "core/utils/logging.h"

#include <QLoggingCategory>

namespace vel {

namespace {
QList<TimelineEvent> &timeline() {
    static QList<TimelineEvent> events;
    return events;
}
} // namespace

void perfMark(const QString &mark) {
    TimelineEvent event{QStringLiteral("vel.") + mark, systemClock().monotonic()};
    qCInfo(lcPerf).noquote() << event.name << "at" << event.at.count() << "us";
    auto &events = timeline();
    // Dropping the oldest before appending keeps the size at 1024 at most, so mark 1025 pushes out
    // the first.
    if (events.size() >= kTimelineCapacity) events.removeFirst();
    events.push_back(std::move(event));
}

QList<TimelineEvent> perfTimeline() {
    return timeline();
}

int perfTimelineCount(const QString &name) {
    int n = 0;
    for (const auto &e : timeline())
        if (e.name == name) ++n;
    return n;
}

void clearPerfTimeline() {
    timeline().clear();
}

} // namespace vel
