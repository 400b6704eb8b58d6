#pragma once
// What the detail pages reach of services other work owns: the profile gate
// in front of every play, the download start, likes / My List / follows and
// sending to Telegram. Each is a small slot with an in-memory default, so the
// pages work (and are tested) before those services land; the owners install
// the real ones at start-up.

#include "core/models/media_item.h"
#include "core/playback/control/pending_play.h"
#include "core/utils/clock.h"
#include "features/library/library_save.h"
#include "features/profiles/profile.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace vel {

class PreferencesStore;

struct DetailPlayOptions {
    int startIndex = 0;
    std::optional<Micros> startAt;
    QStringList advisories;
    bool shuffle = false;
    bool forceMethodChoice = false;
    bool isTrailer = false;
    // The request a card opened while it fetched what to play.
    std::optional<PendingPlay> pendingPlay;
    // Whether the page that asked is still shown; once it is not, a play
    // still waiting for the profile check or a prompt is given up. Unset:
    // always shown.
    std::function<bool()> shown;
};

// Every play of a detail page goes through here; the task ends once the
// request is handled (playing, refused, or handed to an outside player).
// Default: the playback gate with its maturity check.
using ProfilePlayGate = std::function<QCoro::Task<>(QList<MediaItem> items, DetailPlayOptions options)>;
ProfilePlayGate &profilePlayGate();
// A play through the gate that nobody waits for; a failure is printed.
void startGatedPlay(QList<MediaItem> items, DetailPlayOptions options);
// A card that must fetch before it plays (an album, a series) opens its
// request on the playback controller at once, for the tapped item. Default:
// none (the card then only knows whether another detail play overtook it).
using DetailPendingPlay = std::function<std::optional<PendingPlay>(const MediaItem &tapped)>;
DetailPendingPlay &detailPendingPlay();

// One item's download from a page (the downloads work wires startItemDownload).
// `shown` reads whether the page that asked is still there: its sheets,
// toasts and dot go nowhere else. Default: nothing starts.
using DetailDownloadHook =
    std::function<void(const MediaItem &item, bool forceMethodChoice, std::function<bool()> shown)>;
DetailDownloadHook &detailDownloadHook();
// A batch under one group id; completes with the number actually enqueued.
// Default: each item through detailDownloadHook(), all counted.
using DetailBatchDownloadHook = std::function<QCoro::Task<int>(QString groupId, QList<MediaItem> items)>;
DetailBatchDownloadHook &detailBatchDownloadHook();

// A write the port did not make, or took back, after it already told the user
// why (the sign-in dialog, or its own toast on a refused sync) and showed the
// page its state: the page adds nothing.
struct LibraryWriteDeclined : std::exception {
    const char *what() const noexcept override { return "library write declined"; }
};

// Likes, My List and follows of the active profile.
class LibraryPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Shows a saved state on the page that asked.
    using Show = std::function<void(bool saved)>;
    virtual QCoro::Task<bool> loadSaved(LibrarySaveTarget target) = 0;
    // `page` is the page that asked: a refusal is told to the user while it
    // is still there. `show` runs once the write goes ahead, with the new
    // state, and again with the old one when the service refuses it; a guest
    // asked to sign in sees nothing change.
    virtual QCoro::Task<> writeSaved(LibrarySaveTarget target, bool saved, QPointer<QObject> page, Show show) = 0;
signals:
    void changed();
};

// Local lists that forget everything when the program ends.
class InMemoryLibrary final : public LibraryPort {
    Q_OBJECT
public:
    using LibraryPort::LibraryPort;
    QCoro::Task<bool> loadSaved(LibrarySaveTarget target) override;
    QCoro::Task<> writeSaved(LibrarySaveTarget target, bool saved, QPointer<QObject> page, Show show) override;
    bool contains(const LibrarySaveTarget &target) const;

private:
    QHash<int, QSet<QString>> m_lists;
};

LibraryPort &libraryPort();
// nullptr goes back to the in-memory default; the port must outlive its use.
void installLibraryPort(LibraryPort *port);

// Sending an item to Telegram (the song page's menu offers it). Default: not
// offered; start-up installs the Telegram feature's check and send.
struct TelegramPort {
    std::function<bool(const MediaItem &)> canSendViaTelegram = [](const MediaItem &) { return false; };
    std::function<void(const MediaItem &)> sendViaTelegram = [](const MediaItem &) {};
};
TelegramPort &telegramPort();

// The pages' local likes and My List over the preferences: none where the
// platform has no preferences store. The source answers that store (null
// for none); tests set their own.
using PreferencesSource = std::function<QCoro::Task<PreferencesStore *>()>;
PreferencesSource &detailPreferencesSource();

template<typename Service, typename Create>
QCoro::Task<std::optional<Service>> initPrefsBackedService(Create create) {
    PreferencesStore *preferences = co_await detailPreferencesSource()();
    if (!preferences) co_return std::nullopt;
    std::optional<Service> service(create(preferences));
    co_return service;
}

} // namespace vel
