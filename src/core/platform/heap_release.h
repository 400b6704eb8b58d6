#pragma once
// Memory the allocator holds free after a page or a track is let go stays in
// the process: the C library keeps freed blocks in each thread's arena for
// later use, and a few large frees in the middle of an arena never shrink it.
// The trimmer hands such pages back to the system once things have settled.

#include "core/utils/clock.h"

#include <QTimer>

#include <functional>

namespace vel {

class HeapTrimmer {
public:
    // How long after the last request the pages are handed back: a page or a
    // track change frees its memory over a few event-loop turns, and several
    // changes in a row (a redirect, a queue step) are one trim.
    static constexpr Millis kSettle{2000};

    // Empty `release`: the C library's own trim. Null scheduler: a timer of
    // its own, which a test harness waiting for the system scheduler's
    // pending callbacks does not wait for.
    explicit HeapTrimmer(std::function<void()> release = {}, Scheduler *scheduler = nullptr);
    ~HeapTrimmer();
    HeapTrimmer(const HeapTrimmer &) = delete;
    HeapTrimmer &operator=(const HeapTrimmer &) = delete;

    // Something large was let go; never trims at once.
    void request();
    int trims() const { return m_trims; }

private:
    void trim();

    std::function<void()> m_release;
    Scheduler *m_scheduler;
    TimerHandle m_pending;
    QTimer m_timer;
    int m_trims = 0;
};

// The process's trimmer, created on first use on the UI thread.
HeapTrimmer &heapTrimmer();

} // namespace vel
