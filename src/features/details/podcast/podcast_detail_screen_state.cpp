/*
 * Fills the podcast page from its controller and turns row and menu actions into playback, queue
 * and download calls. The getters give empty results until the controller, or the podcast inside
 * it, is there. Row actions take an index into the same episode list that episodes() shows, and
 * check it before use.
 */
#include "features/details/podcast/podcast_detail_screen_state.h"

#include "app_localizations.h"
#include "core/l10n/l10n_support.h"
#include "core/playback/control/playback_controller.h"
#include "features/details/controllers/detail_formatters.h"

namespace vel {

PodcastDetailScreenState::PodcastDetailScreenState(QObject *parent) : DetailScreenState(SaveMode::Favorite, parent) {}

std::unique_ptr<DetailControllerBase> PodcastDetailScreenState::makeController(const QString &id,
                                                                             DetailRepository *repository) {
    return std::make_unique<PodcastDetailController>(id, repository);
}

QVariantList PodcastDetailScreenState::episodes() const {
    return podcast() ? DetailKit::itemList(podcast()->episodes) : QVariantList();
}

QVariantList PodcastDetailScreenState::related() const {
    return podcast() ? DetailKit::itemList(podcast()->relatedPodcasts) : QVariantList();
}

// Duration first, then genre; a zero duration or a blank genre leaves its part out.
QString PodcastDetailScreenState::metaLine() const {
    if (!podcast() || !podcast()->podcast) return {};
    const MediaItem &item = *podcast()->podcast;
    QStringList parts;
    if (item.source() && item.source()->duration().count() > 0)
        parts << formatTrackDuration(item.source()->duration(), currentLocalizations());
    if (item.genre() && !item.genre()->trimmed().isEmpty()) parts << *item.genre();
    return joinMetaParts(parts, currentLocalizations());
}

QVariantList PodcastDetailScreenState::menuEntries() const {
    const auto &t = currentLocalizations();
    QVariantList list;
    if (podcast() && podcast()->podcast)
        list << menuEntry(QStringLiteral("queue"), t.detailAddToQueue(), QStringLiteral("queue"));
    list << menuEntry(QStringLiteral("share"), t.detailShare(), QStringLiteral("share"));
    return list;
}

void PodcastDetailScreenState::runMenuEntry(const QString &id) {
    // "queue" is handled here only while a podcast is loaded; without one it goes to the base
    // class like any other id.
    if (id == QLatin1String("queue") && podcast() && podcast()->podcast) demoPlayback().addToQueue(*podcast()->podcast);
    else DetailScreenState::runMenuEntry(id);
}

// The method choice flag is ignored here, and nothing happens before the podcast is loaded.
void PodcastDetailScreenState::play(bool) {
    if (podcast() && podcast()->podcast) runPlay({*podcast()->podcast}, {});
}

// Hands over the whole episode list with a start index, not just the one episode: index 2 of 10
// passes all ten and starts at the third. An index outside the list does nothing.
void PodcastDetailScreenState::playEpisode(int index) {
    if (!podcast() || index < 0 || index >= podcast()->episodes.size()) return;
    DetailPlayOptions options;
    options.startIndex = index;
    runPlay(podcast()->episodes, options);
}

void PodcastDetailScreenState::downloadItem(int index, bool forceMethodChoice) {
    if (!podcast() || index < 0 || index >= podcast()->episodes.size()) return;
    // The hook may be unset, in which case the request is dropped.
    if (auto &hook = detailDownloadHook()) hook(podcast()->episodes.at(index), forceMethodChoice, shownWhileAlive());
}

} // namespace vel
