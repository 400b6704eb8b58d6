#pragma once
// A connectivity port a test switches on and off by hand.

#include "core/sync/connectivity.h"

namespace vel::test {

class FakeConnectivityPort final : public ConnectivityPort {
public:
    bool isOnline() const override { return online; }
    Unsubscribe subscribe(Listener l) override {
        listener = std::move(l);
        return [this] { listener = nullptr; };
    }
    void markUnreachable() override { set(false); }
    void set(bool value) {
        online = value;
        if (listener) listener(value);
    }
    bool online = true;
    Listener listener;
};

} // namespace vel::test
