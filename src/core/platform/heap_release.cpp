/*
 * A request starts a wait of kSettle, on the given scheduler or else on the object's own timer,
 * and a further request starts that wait afresh. When it runs out, trim() counts and calls the
 * release function.
 */
#include "core/platform/heap_release.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vel {

namespace {

void releaseFreeHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

HeapTrimmer::HeapTrimmer(std::function<void()> release, Scheduler *scheduler)
    : m_release(release ? std::move(release) : std::function<void()>(releaseFreeHeap)), m_scheduler(scheduler) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kSettle);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { trim(); });
}

// The scheduled callback captures this object, so it must not fire after destruction.
HeapTrimmer::~HeapTrimmer() { m_pending.cancel(); }

void HeapTrimmer::request() {
    if (!m_scheduler) {
        m_timer.start(); // a restart when one is pending
        return;
    }
    // Without the cancel, each request in a burst could bring its own trim.
    m_pending.cancel();
    m_pending = m_scheduler->singleShot(kSettle, [this] { trim(); });
}

void HeapTrimmer::trim() {
    ++m_trims;
    m_release();
}

HeapTrimmer &heapTrimmer() {
    // Never destroyed: its timer must not outlive the application object.
    static auto *trimmer = new HeapTrimmer;
    return *trimmer;
}

} // namespace vel
