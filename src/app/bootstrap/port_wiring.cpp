#include "app/bootstrap/port_wiring.h"

#include "core/cache/media_item_registry.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/playback/control/pending_play.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/session/player_overlay_controller.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"
#include "features/library/favorites.h"
#include "features/library/library_store.h"
#include "features/library/watchlist.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile_pin.h"
#include "features/profiles/profile_play.h"
#include "features/profiles/profile_prompts.h"
#include "features/settings/settings_blocks.h"
#include "features/telegram/telegram_send.h"

#include <QCoreApplication>

#include <memory>

namespace vel {

namespace {

// The pages name a like by list, id and kind; the service also wants the
// kind of like, which follows from the kind of item.
LibrarySaveTarget typed(LibrarySaveTarget target) {
    if (target.list != LibraryList::Favorites || target.favoriteType) return target;
    switch (target.kind) {
    case MediaKind::Album: target.favoriteType = FavoriteMediaType::Album; break;
    case MediaKind::Podcast: target.favoriteType = FavoriteMediaType::Podcast; break;
    default: target.favoriteType = FavoriteMediaType::Song; break;
    }
    return target;
}

QCoro::Task<std::optional<FavoritesService>> favoritesService() {
    return initPrefsBackedService<FavoritesService>([](PreferencesStore *p) { return FavoritesService(p); });
}

QCoro::Task<std::optional<WatchlistService>> watchlistService() {
    return initPrefsBackedService<WatchlistService>([](PreferencesStore *p) { return WatchlistService(p); });
}

// The play gate opens the full player through this: at the tap for what
// plays in the built-in player, else once the item is loaded.
class OverlaySwitch final : public PlayerOverlaySwitch {
public:
    bool isOpen() const override { return demoPlayerOverlay().isOpen(); }
    QCoro::Task<> open() override { return demoPlayerOverlay().open(); }
    void close() override { demoPlayerOverlay().close(); }
};

} // namespace

QCoro::Task<bool> LibraryStorePort::loadSaved(LibrarySaveTarget target) {
    const auto favorites = co_await favoritesService();
    const auto watchlist = co_await watchlistService();
    const bool saved = co_await loadLibrarySaved(typed(std::move(target)), favorites ? &*favorites : nullptr,
                                                 watchlist ? &*watchlist : nullptr);
    co_return saved;
}

QCoro::Task<> LibraryStorePort::writeSaved(LibrarySaveTarget target, bool saved, QPointer<QObject> page, Show show) {
    target = typed(std::move(target));
    // What the local list holds now: the toggler writes the new state first and
    // the old one again when the service refuses. The page shows each state
    // as it is written, as the player does, so a guest asked to sign in first
    // never sees the new one.
    auto shown = std::make_shared<bool>(!saved);
    LibrarySaveToggler::Apply apply = [target, shown, show](bool value) -> QCoro::Task<> {
        const auto favorites = co_await favoritesService();
        const auto watchlist = co_await watchlistService();
        co_await writeLocalLibrarySaved(target, value, favorites ? &*favorites : nullptr,
                                        watchlist ? &*watchlist : nullptr);
        *shown = value;
        if (show) show(value);
    };
    // One toggler per write: the page already drops a press while its own
    // write runs, and the port serves every page at once.
    LibrarySaveToggler toggler;
    co_await toggler.toggle(page, apply, target, !saved);
    if (*shown != saved) throw LibraryWriteDeclined();
    emit changed();
}

ProfilePlayGate profileGatedDetailPlay(PlaybackController *playback, SettingsService *settings) {
    return [playback, settings](QList<MediaItem> items, DetailPlayOptions options) {
        ProfilePlayOptions profile;
        profile.startIndex = options.startIndex;
        profile.startAt = options.startAt;
        profile.shuffle = options.shuffle;
        profile.isTrailer = options.isTrailer;
        profile.advisories = options.advisories;
        profile.forcePlayMethodChoice = options.forceMethodChoice;
        profile.playback = playback;
        profile.settings = settings;
        profile.pendingPlay = std::move(options.pendingPlay);
        PlayGateContext context;
        context.isMounted = std::move(options.shown);
        return playGatedForProfile(std::move(context), std::move(items), std::move(profile));
    };
}

void installServicePorts() {
    static OverlaySwitch overlaySwitch;
    installPlayerOverlay(&overlaySwitch);
    static auto *library = new LibraryStorePort(QCoreApplication::instance());
    installLibraryPort(library);
    profilePlayGate() = profileGatedDetailPlay();
    detailPendingPlay() = [](const MediaItem &tapped) -> std::optional<PendingPlay> {
        PlaybackController &playback = demoPlayback();
        return PendingPlay::begin(playback, installedPlayerOverlay(), tapped,
                                  opensPlayerOnTap(tapped, playback, demoSettings()));
    };
    // Opening an item from any card or row: the registry keeps what the card
    // knew of it (a fuller record met earlier stays), and an episode plays
    // through the profile's gate on behalf of the page it was opened from.
    NavigationHooks &navigation = navigationHooks();
    navigation.registerItem = [](const MediaItem &item) {
        if (!mediaItemRegistry().lookup(item.id())) mediaItemRegistry().registerItem(item);
    };
    navigation.playPodcastEpisode = [](const MediaItem &episode) {
        PlayGateContext context;
        context.isMounted = shownPageCheck(appRouter());
        fireAndForget(playGatedForProfile(std::move(context), {episode}), QStringLiteral("[navigation] episode play: "));
    };
    telegramPort().canSendViaTelegram = [](const MediaItem &item) { return canSendViaTelegram(item); };
    telegramPort().sendViaTelegram = [](const MediaItem &item) { TelegramSend::instance().send(item); };
    ProfilePinHooks &pin = profilePinHooks();
    pin.hasProfileSwitchPin = []() -> QCoro::Task<bool> { co_return hasProfileSwitchPin(); };
    pin.verify = [](QString title, QString subtitle) { return ProfilePinSheet::verify(std::move(title), std::move(subtitle)); };
    pin.setup = [] { return ProfilePinSheet::setup(); };
}

} // namespace vel
