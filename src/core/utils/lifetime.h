#pragma once
// A coroutine never outlives what it works on.
//
// The rule, everywhere a coroutine suspends: before its first co_await it takes
// a guard of every object it touches but does not own — a QPointer for a
// QObject, a LifeWatch for anything else — and after each co_await it checks
// the guard and returns quietly when the object is gone (no throw, no report:
// nobody is left to hear it). An owner that starts work holds a LifeToken (a
// QObject owner is guarded by QPointer already) and ends it on destruction:
// every watch taken from it reads gone from then on, so its running work stops
// at its next resumption instead of touching freed memory. A member coroutine
// guards `this` the same way, since its frame holds only a raw pointer, and so
// does a free function given an object by pointer or reference. This is the
// one mechanism: no hand-made alive flags beside it.
//
// A test that gives up on a wait therefore leaves nothing behind that resumes
// into the next test.

#include <memory>

namespace vel {

// A coroutine's view of its owner's life: true while the owner stands.
class LifeWatch {
public:
    LifeWatch() = default;
    bool alive() const { return !m_flag.expired(); }
    explicit operator bool() const { return alive(); }

private:
    friend class LifeToken;
    explicit LifeWatch(std::weak_ptr<const char> flag) : m_flag(std::move(flag)) {}
    std::weak_ptr<const char> m_flag;
};

// Held by an owner; its watches read gone once it is destroyed or ended.
class LifeToken {
public:
    LifeToken() = default;
    LifeToken(const LifeToken &) = delete;
    LifeToken &operator=(const LifeToken &) = delete;

    LifeWatch watch() const { return LifeWatch(m_flag); }
    bool ended() const { return !m_flag; }
    // Ends the owner's work now, before its members go (call it first thing
    // in a destructor whose members' destruction could resume a coroutine).
    void end() { m_flag.reset(); }
    // Ends the running work and starts a fresh life: work started before
    // (an older load, a previous page) stops at its next resumption.
    void renew() { m_flag = std::make_shared<const char>(0); }

private:
    std::shared_ptr<const char> m_flag = std::make_shared<const char>(0);
};

} // namespace vel
