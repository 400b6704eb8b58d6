#pragma once
// The developer timeline: named instant events that show when a launch or a
// playback start passed its milestones. Each mark is logged under "vel.perf"
// and kept in an in-process list that tests and benchmarks read.

#include "core/utils/clock.h"

#include <QList>
#include <QString>

namespace vel {

struct TimelineEvent {
    // "vel." followed by the mark.
    QString name;
    // Monotonic time of the mark (the system clock's monotonic scale).
    Micros at{0};
};

// The list keeps the latest marks only; a long session starts many playbacks.
inline constexpr int kTimelineCapacity = 1024;

// Writes the instant event "vel." + `mark`: "app_launch", "splash_end",
// "feed_response", "first_content" at launch; "play_tap", "phase_preparing",
// "manifest_ok", "engine_first_audio" at a playback start.
void perfMark(const QString &mark);

// The kept events, oldest first.
QList<TimelineEvent> perfTimeline();
// How many kept events carry `name` (the full name, "vel.…").
int perfTimelineCount(const QString &name);
void clearPerfTimeline();

} // namespace vel
