/*
 * Keeps the process-wide slots through which detail pages reach playback, downloads, saved lists,
 * Telegram and preferences. Accessors other than the library's hand out a reference to a
 * function-local static, built on first use, so assigning through it replaces the default for
 * later callers. The library slot differs: installLibraryPort sets a pointer, and an in-memory
 * object answers while that is null.
 */
#include "features/details/controllers/detail_ports.h"

#include "core/playback/control/pending_play.h"
#include "core/utils/async.h"
#include "features/library/library_store.h"
#include "features/profiles/maturity.h"

namespace vel {

ProfilePlayGate &profilePlayGate() {
    static ProfilePlayGate gate = [](QList<MediaItem> items, DetailPlayOptions options) {
        PlayGateOptions gateOptions;
        gateOptions.startIndex = options.startIndex;
        gateOptions.startAt = options.startAt;
        gateOptions.advisories = options.advisories;
        gateOptions.shuffle = options.shuffle;
        gateOptions.isTrailer = options.isTrailer;
        gateOptions.pendingPlay = std::move(options.pendingPlay);
        PlayGateContext context;
        context.isMounted = std::move(options.shown);
        return playGated(std::move(context), std::move(items), std::move(gateOptions));
    };
    return gate;
}

void startGatedPlay(QList<MediaItem> items, DetailPlayOptions options) {
    // An empty slot drops the play; calling an empty std::function would throw.
    if (auto &gate = profilePlayGate())
        fireAndForget(gate(std::move(items), std::move(options)), QStringLiteral("detail play failed: "));
}

DetailPendingPlay &detailPendingPlay() {
    static DetailPendingPlay start;
    return start;
}

DetailDownloadHook &detailDownloadHook() {
    static DetailDownloadHook hook;
    return hook;
}

DetailBatchDownloadHook &detailBatchDownloadHook() {
    static DetailBatchDownloadHook hook = [](QString, QList<MediaItem> items) -> QCoro::Task<int> {
        // The download slot is read as the batch runs, so a hook installed after this default was
        // made is still used.
        for (const MediaItem &item : items)
            if (auto &single = detailDownloadHook()) single(item, false, {});
        co_return static_cast<int>(items.size());
    };
    return hook;
}

QCoro::Task<bool> InMemoryLibrary::loadSaved(LibrarySaveTarget target) { co_return contains(target); }

QCoro::Task<> InMemoryLibrary::writeSaved(LibrarySaveTarget target, bool saved, QPointer<QObject>, Show show) {
    if (show) show(saved);
    auto &set = m_lists[static_cast<int>(target.list)];
    // Worked out before the set is touched: afterwards the id's presence would match `saved` in
    // either case. Saving an id already listed emits nothing.
    const bool changedNow = saved ? !set.contains(target.id) : set.contains(target.id);
    if (saved) set.insert(target.id);
    else set.remove(target.id);
    if (changedNow) emit changed();
    co_return;
}

bool InMemoryLibrary::contains(const LibrarySaveTarget &target) const {
    // value() yields an empty set for a list never written to, and adds no entry to the hash.
    return m_lists.value(static_cast<int>(target.list)).contains(target.id);
}

namespace {
LibraryPort *&installedLibrary() {
    static LibraryPort *port = nullptr;
    return port;
}
} // namespace

LibraryPort &libraryPort() {
    static InMemoryLibrary fallback;
    return installedLibrary() ? *installedLibrary() : fallback;
}

// Signal connections made to the earlier port stay with it, so install before pages connect.
void installLibraryPort(LibraryPort *port) { installedLibrary() = port; }

TelegramPort &telegramPort() {
    static TelegramPort port;
    return port;
}

PreferencesSource &detailPreferencesSource() {
    static PreferencesSource source = []() -> QCoro::Task<PreferencesStore *> { co_return libraryPreferences(); };
    return source;
}

} // namespace vel
