#pragma once
// The emulator with a signed-in API client ("tok-1", profile "p1") and the
// playback service over it: what the download tests resolve their sources
// from.
#include "core/network/api_client.h"
#include "core/playback/data/remote_playback_service.h"
#include "support/emulator.h"

#include <memory>

namespace vel::test {

struct PlaybackEmulator {
    Emulator emulator;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<RemotePlaybackService> service;

    bool start(QString *error) {
        if (!emulator.start(error)) return false;
        client = std::make_unique<ApiClient>(
            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok-1"); },
            emulator.apiBase(), std::function<void()>{}, ApiClient::SessionScopeFn{},
            [] { return QStringLiteral("p1"); });
        service = std::make_unique<RemotePlaybackService>(*client, [] {});
        return true;
    }
};

} // namespace vel::test
