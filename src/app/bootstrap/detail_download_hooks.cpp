/*
 * Turns download requests from the detail pages and the player into coroutines that ask the user
 * through QML sheets and then pass the item to the shared download code.
 * installDetailDownloadHooks fills the global slots, and the single-item ones take their prompts
 * from appDownloadPrompts. A sheet is reached through a small bridge object in the QML engine:
 * invoke calls it, routeOf takes the modal route out of the answer and awaitRoute waits for that
 * route's result. A separate path finds the media item behind a download known only by its file.
 */
#include "app/bootstrap/detail_download_hooks.h"

#include "app_localizations.h"

#include "core/downloads/download_actions.h"
#include "core/downloads/download_source.h"
#include "core/downloads/found_downloads.h"
#include "core/l10n/l10n_support.h"
#include "core/models/series_models.h"
#include "core/navigation/router.h"
#include "core/playback/queue/offline_playback.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/playback/data/playback_service.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/player/controls/player_media_actions.h"
#include "core/widgets/modals/app_modal_route.h"
#include "core/widgets/modals/modal_controller.h"
#include "features/auth/auth_support.h"
#include "features/details/controllers/detail_ports.h"
#include "features/details/data/detail_repository.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QVariantMap>
#include <QtQml/qqml.h>

#include <exception>

namespace vel {
namespace {

// Runs a C++ function when QML calls `call(value)`: the quality sheet's
// callback before it closes.
class JsRelay : public QObject {
    Q_OBJECT
public:
    explicit JsRelay(std::function<void(const QVariant &)> fn) : m_fn(std::move(fn)) {}
    // Q_INVOKABLE lets pickQualityInApp read this method off the wrapped object as a JS function
    // and hand that to the sheet. An empty function makes the call do nothing.
    Q_INVOKABLE void call(const QVariant &value) {
        if (m_fn) m_fn(value);
    }

private:
    std::function<void(const QVariant &)> m_fn;
};

// The engine that draws the window: the one that made the modal controller
// its singleton.
QQmlEngine *uiEngine() { return qmlEngine(&ModalController::instance()); }

// The sheets and the dot are QML singletons of the view module; a small
// object made in the engine reaches them by name, which the type registry
// cannot do for singletons declared in QML files.
QObject *bridge(QQmlEngine *engine) {
    // One bridge is kept for one engine. Both pointers clear themselves when their object dies,
    // and a different engine fails the comparison below, so a bridge is never used with an engine
    // it was not made in.
    static QPointer<QQmlEngine> madeIn;
    static QPointer<QObject> made;
    if (made && madeIn == engine) return made;
    QQmlComponent component(engine);
    component.setData(QByteArrayLiteral(R"(import QtQuick
import Velnoria
import Velnoria.Core
QtObject {
    function quality(list, onChosen) { return QualityPicker.showQualityPicker(list, onChosen).route }
    function method(options, rememberLabel, title) { return MethodChoiceSheet.show(options, rememberLabel, title) }
    function takeOrigin() { return DownloadBulb.takeLastOrigin() }
    function fire(window, origin) { DownloadBulb.fireInWindow(window, origin) }
}
)"),
                      QUrl(QStringLiteral("qrc:/Velnoria/download_prompts_bridge.qml")));
    QObject *object = component.create();
    // A failed import or syntax error ends here. Nothing is cached then, so the next prompt tries
    // again and prints the error again.
    if (!object) {
        qWarning().noquote() << "download prompts unavailable:" << component.errorString();
        return nullptr;
    }
    // The engine as parent deletes the bridge. C++ ownership keeps the JS garbage collector from
    // deleting it earlier, while the static pointer still counts on it.
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    object->setParent(engine);
    madeIn = engine;
    made = object;
    return object;
}

// Calls a bridge function by name and gives an invalid QVariant when there is no bridge or the
// call fails. Untyped QML functions take and return QVariant, so arguments must go in as QVariant
// or the method is not matched.
QVariant invoke(QQmlEngine *engine, const char *method, const QVariantList &args) {
    QObject *target = bridge(engine);
    if (!target) return {};
    QVariant out;
    bool ok = false;
    switch (args.size()) {
    case 0: ok = QMetaObject::invokeMethod(target, method, Q_RETURN_ARG(QVariant, out)); break;
    case 1: ok = QMetaObject::invokeMethod(target, method, Q_RETURN_ARG(QVariant, out), Q_ARG(QVariant, args[0])); break;
    case 2:
        ok = QMetaObject::invokeMethod(target, method, Q_RETURN_ARG(QVariant, out), Q_ARG(QVariant, args[0]),
                                       Q_ARG(QVariant, args[1]));
        break;
    // Three arguments are the most this can pass: a list of four would lose its last, and a bridge
    // function with four parameters needs a case of its own.
    default:
        ok = QMetaObject::invokeMethod(target, method, Q_RETURN_ARG(QVariant, out), Q_ARG(QVariant, args[0]),
                                       Q_ARG(QVariant, args[1]), Q_ARG(QVariant, args[2]));
        break;
    }
    return ok ? out : QVariant();
}

// A QML function's answer can arrive wrapped in a QJSValue or as a plain object pointer, so both
// forms are unpacked. Anything that is not a modal route becomes null, which awaitRoute treats as
// a dismissed sheet.
AppModalRoute *routeOf(const QVariant &value) {
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return qobject_cast<AppModalRoute *>(value.value<QJSValue>().toQObject());
    return qobject_cast<AppModalRoute *>(value.value<QObject *>());
}

// Unwraps a JS value into ordinary C++ data, so that toMap, toInt and the like work on it; other
// values pass through unchanged.
QVariant plain(QVariant value) {
    if (value.metaType() == QMetaType::fromType<QJSValue>()) return value.value<QJSValue>().toVariant();
    return value;
}

QCoro::Task<QVariant> awaitRoute(QPointer<AppModalRoute> route) {
    if (!route) co_return QVariant();
    // The future is copied into the coroutine before it suspends. The route is not touched
    // afterwards, so it may be destroyed while the wait goes on.
    const SharedFuture<QVariant> future = route->future();
    const QVariant result = co_await future;
    co_return result;
}

// Shows the two download methods and waits for the sheet to close. The answer is empty when there
// is no engine, when the result map has no "value" key, and when that value is neither of the two
// methods offered.
QCoro::Task<std::optional<DownloadMethodChoice>> chooseMethodInApp() {
    QQmlEngine *engine = uiEngine();
    if (!engine) co_return std::nullopt;
    const AppLocalizations &t = currentLocalizations();
    QVariantList options;
    const auto option = [](DownloadMethod method, const QString &label, const QString &icon) {
        // The enum travels to QML as an int and comes back as one, which is why the result is
        // compared with both enumerators before it is cast back.
        return QVariantMap{{QStringLiteral("value"), static_cast<int>(method)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("icon"), icon}};
    };
    options << option(DownloadMethod::builtIn, t.choiceDownloadBuiltIn(), QStringLiteral("download"))
            << option(DownloadMethod::browser, t.choiceDownloadBrowser(), QStringLiteral("openInBrowser"));
    const QVariant route =
        invoke(engine, "method", {QVariant(options), QVariant(t.choiceRememberMyChoice()), QVariant(t.choiceDownloadWith())});
    const QVariant result = plain(co_await awaitRoute(routeOf(route)));
    const QVariantMap map = result.toMap();
    if (!map.contains(QStringLiteral("value"))) co_return std::nullopt;
    const int value = map.value(QStringLiteral("value")).toInt();
    if (value != static_cast<int>(DownloadMethod::builtIn) && value != static_cast<int>(DownloadMethod::browser))
        co_return std::nullopt;
    const std::optional<DownloadMethodChoice> choice =
        DownloadMethodChoice{static_cast<DownloadMethod>(value), map.value(QStringLiteral("remember")).toBool()};
    co_return choice;
}

QVariantMap qualityMap(const DownloadQuality &q) {
    QVariantMap map{{QStringLiteral("label"), q.label}, {QStringLiteral("url"), q.url}};
    // An unknown size leaves the key out, so the sheet can tell it from a size of 0 bytes.
    if (q.sizeBytes) map.insert(QStringLiteral("sizeBytes"), QVariant::fromValue<qint64>(*q.sizeBytes));
    return map;
}

// The sheet answers twice. While it is still open it calls the relay with the picked entry, which
// lets beforeClose run; when its route finishes it gives the index of the choice, and that index
// decides what is returned.
QCoro::Task<std::optional<DownloadQuality>> pickQualityInApp(QList<DownloadQuality> options,
                                                             std::function<void(const DownloadQuality &)> beforeClose) {
    QQmlEngine *engine = uiEngine();
    if (!engine || options.isEmpty()) co_return std::nullopt;
    QVariantList list;
    for (const DownloadQuality &q : options) list.append(qualityMap(q));
    // The lambda holds its own copy of the options and finds the picked one by its url, as QML
    // hands back a map and not the struct. With two equal urls the first one is reported.
    auto *relay = new JsRelay([options, beforeClose](const QVariant &picked) {
        const QString url = plain(picked).toMap().value(QStringLiteral("url")).toString();
        for (const DownloadQuality &q : options) {
            if (q.url == url) {
                if (beforeClose) beforeClose(q);
                return;
            }
        }
    });
    // The relay has no parent, so without this the JS garbage collector could delete it while the
    // sheet is open. It therefore has to be released by hand once the route has finished.
    QJSEngine::setObjectOwnership(relay, QJSEngine::CppOwnership);
    const QJSValue callback = engine->newQObject(relay).property(QStringLiteral("call"));
    const QVariant route = invoke(engine, "quality", {QVariant(list), QVariant::fromValue(callback)});
    const QVariant index = co_await awaitRoute(routeOf(route));
    // Deletion waits for the event loop, so a relay call that is still on the stack can return
    // first.
    relay->deleteLater();
    bool ok = false;
    const int at = plain(index).toInt(&ok);
    // With three options the indexes 0 to 2 pass. An invalid variant from a dismissed sheet fails
    // the int conversion and yields no choice, as do -1 and 3.
    if (!ok || at < 0 || at >= options.size()) co_return std::nullopt;
    const std::optional<DownloadQuality> chosen = options.at(at);
    co_return chosen;
}

// Taken when the download starts, so a download that ends without one
// leaves no origin behind for a later one started elsewhere (the player).
std::optional<QPointF> takeOriginInApp() {
    QQmlEngine *engine = uiEngine();
    if (!engine) return std::nullopt;
    const QVariant origin = plain(invoke(engine, "takeOrigin", {}));
    // JS null and undefined both mean that no origin was recorded. They are sorted out here, since
    // toPointF would turn them into the point (0, 0), which looks like a real place.
    if (!origin.isValid() || origin.isNull() || !origin.canConvert<QPointF>()) return std::nullopt;
    return origin.toPointF();
}

void fireBulbInApp(std::optional<QPointF> origin) {
    auto *app = qobject_cast<QQmlApplicationEngine *>(uiEngine());
    // Without an origin there is nowhere for the dot to start, so nothing is drawn. The cast above
    // also yields null for an engine of another type, which has no list of root objects to take
    // the window from.
    if (!origin || !app || app->rootObjects().isEmpty()) return;
    (void)invoke(app, "fire", {QVariant::fromValue(app->rootObjects().constFirst()), QVariant(*origin)});
}

// Starts one download for a detail page. Exceptions derived from std::exception end here as a log
// line and perhaps a toast; others go on to the caller's fireAndForget.
QCoro::Task<> downloadFromPage(MediaItem item, bool forceMethodChoice, std::function<bool()> shown) {
    SingleDownloadRequest request;
    request.forceMethodChoice = forceMethodChoice;
    // An episode keeps its place in its series, so the downloads page groups it.
    if (const auto location = locateEpisode(item.id())) {
        request.seriesId = location->series.seriesId();
        request.seasonNumber = location->episode().seasonNumber();
        request.episodeNumber = location->episode().episodeNumber();
    }
    SingleDownloadDeps deps;
    deps.service = installedPlaybackService();
    // Copied now because the item is moved into the start below, and the error toast still needs
    // its title.
    const QString title = item.title();
    const DownloadPrompts prompts = appDownloadPrompts(std::move(shown));
    try {
        (void)co_await startItemDownload(prompts, std::move(item), deps, std::move(request));
    } catch (const std::exception &e) {
        // A broken manifest answer is not the user's fault, but they asked.
        qWarning().noquote() << "detail download failed:" << e.what();
        // The toast is left out when the asking page is gone; the log line is written either way.
        if (prompts.isMounted()) chrome::ChromeToasts::instance().error(currentLocalizations().singleDownloadFailed(title));
    }
}

// The player's download button: the same start as a page's, placed in its
// series by the player, which closes itself before a sign-in redirect.
QCoro::Task<bool> downloadFromPlayer(DownloadStore *store, MediaItem item, DownloadPlacement placement,
                                     std::function<void()> beforeRedirect, std::function<bool()> shown) {
    SingleDownloadRequest request;
    request.beforeRedirect = std::move(beforeRedirect);
    request.seriesId = placement.seriesId;
    request.seasonNumber = placement.seasonNumber;
    request.episodeNumber = placement.episodeNumber;
    SingleDownloadDeps deps;
    // The store comes from the player as a pointer and must outlive this coroutine. The page start
    // leaves this field at its default.
    deps.store = store;
    deps.service = installedPlaybackService();
    const QString title = item.title();
    const DownloadPrompts prompts = appDownloadPrompts(std::move(shown));
    try {
        const auto outcome = co_await startItemDownload(prompts, std::move(item), deps, std::move(request));
        // True means that the download was queued. Every other outcome gives false, as does a
        // caught failure, so the player cannot tell a cancelled sheet from an error.
        co_return outcome == SingleDownloadOutcome::enqueued;
    } catch (const std::exception &e) {
        qWarning().noquote() << "player download failed:" << e.what();
        if (prompts.isMounted()) chrome::ChromeToasts::instance().error(currentLocalizations().singleDownloadFailed(title));
    }
    co_return false;
}

// Queues many items without any sheet: the quality comes from the settings. Nothing is caught
// here, so a failure reaches whoever awaits the count.
QCoro::Task<int> downloadBatchFromPage(QString groupId, QList<MediaItem> items) {
    // Turns one member into a download entry. The group id is stored as the album id of each,
    // which ties the batch together, and the byte count becomes the expected size.
    DownloadItemBuilder build = [groupId](const MediaItem &member, std::int64_t bytes) {
        DownloadItemOptions options;
        options.albumId = groupId;
        options.expectedBytes = bytes;
        return mediaItemToDownloadItem(member, options);
    };
    const int count = co_await resolveAndEnqueueBatch(downloadStore(), std::move(items), groupId, build,
                                                      demoSettings().downloadQuality(), installedPlaybackService(),
                                                      demoSettings());
    co_return count;
}

} // namespace

// Picks the fetch by media kind. The item is taken by value because it is read again after a
// suspension; a repository passed by pointer has to stay alive until the task ends.
QCoro::Task<std::optional<MediaItem>> lookUpFoundDownload(DownloadItem found, DetailRepository *repository) {
    DetailRepository &details = repository ? *repository : detailRepository();
    const QString id = found.mediaId;
    // Stays empty for a series or podcast entry without a show id, for a kind not handled below,
    // and for an episode that its show no longer lists.
    std::optional<MediaItem> known;
    // An episode or a podcast episode is known through the show its folder
    // names.
    if (found.kind == MediaKind::Song) {
        const TrackBundle bundle = co_await details.fetchTrackBundle(id);
        known = bundle.song();
    } else if (found.kind == MediaKind::Movie) {
        known = co_await details.fetchMovie(id);
    } else if (found.kind == MediaKind::Series && found.seriesId) {
        const SeriesBundle bundle = co_await details.fetchSeriesBundle(*found.seriesId);
        // Walks all seasons, as the entry is matched by episode id alone. The episode is then
        // combined with its series into a media item, since a bare episode is not one.
        for (const Season &season : bundle.seasons())
            for (const Episode &episode : season.episodes())
                if (episode.id() == id) known = episodeDownloadMediaItem(bundle.series(), episode, currentLocalizations());
    } else if (found.kind == MediaKind::Podcast && found.seriesId) {
        const PodcastBundle bundle = co_await details.fetchPodcastBundle(*found.seriesId);
        for (const MediaItem &episode : bundle.episodes())
            if (episode.id() == id) known = episode;
    }
    co_return known;
}

void describeFoundDownloadsOfApp() {
    // Wrapped in a lambda because the lookup takes one argument; the repository is left at its
    // default, the app's own.
    FoundDownloadLookup lookup = [](DownloadItem found) { return lookUpFoundDownload(std::move(found)); };
    fireAndForget(describeFoundDownloads(downloadStore(), std::move(lookup)), QStringLiteral("found downloads: "));
}

// Bundles the functions above for the download code, which thereby needs no knowledge of QML. They
// look up the engine at each call, so the prompts may be built before the window exists.
DownloadPrompts appDownloadPrompts(std::function<bool()> shown) {
    DownloadPrompts prompts;
    prompts.mounted = std::move(shown);
    prompts.chooseMethod = chooseMethodInApp;
    prompts.pickQuality = pickQualityInApp;
    prompts.toast = [](const QString &text, bool isError) {
        chrome::ChromeToasts::instance().show(text, isError ? chrome::ChromeToasts::Error : chrome::ChromeToasts::Information);
    };
    prompts.takeOrigin = takeOriginInApp;
    prompts.fireBulb = fireBulbInApp;
    return prompts;
}

void installDetailDownloadHooks() {
    // Left unwired, the gate takes everyone for a guest.
    downloadGate().setHooks({
        .isSignedIn = [] { return chrome::sessionPort().hasSession(); },
        .currentLocation = [] { return appRouter().location(); },
        .setResumeLocation = [](const QString &location) { demoPendingIntent().set(location); },
        .showInfoToast = [](const QString &text) { chrome::ChromeToasts::instance().show(text); },
        .navigate = [](const QString &location) { appRouter().go(location); },
    });
    // Returns to the page at once, and the page gets no result. The item is copied into the
    // coroutine, so the caller's reference may end.
    detailDownloadHook() = [](const MediaItem &item, bool forceMethodChoice, std::function<bool()> shown) {
        fireAndForget(downloadFromPage(item, forceMethodChoice, std::move(shown)), QStringLiteral("detail download: "));
    };
    // Hands the task back instead of starting it loose, so the page can await how many items were
    // queued.
    detailBatchDownloadHook() = [](QString groupId, QList<MediaItem> items) {
        return downloadBatchFromPage(std::move(groupId), std::move(items));
    };
    // The store reference becomes a pointer for the coroutine, and the task goes back to the
    // player, which can await whether the download was queued.
    playerDownloadHook() = [](DownloadStore &store, MediaItem item, DownloadPlacement placement,
                              std::function<void()> beforeRedirect, std::function<bool()> shown) {
        return downloadFromPlayer(&store, std::move(item), std::move(placement), std::move(beforeRedirect),
                                  std::move(shown));
    };
}

} // namespace vel

#include "detail_download_hooks.moc"
