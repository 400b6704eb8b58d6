/*
 * Declares the page state that exposes a podcast's episodes and similar podcasts to QML and
 * overrides the base page's actions. The properties share the changed signal, so one emission
 * refreshes both lists.
 */
#pragma once
// The podcast page: play, like, download, the numbered episode rows and
// similar podcasts.

#include "features/details/controllers/detail_screen_state.h"

namespace vel {

class PodcastDetailScreenState : public DetailScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList episodes READ episodes NOTIFY changed)
    Q_PROPERTY(QVariantList related READ related NOTIFY changed)
public:
    explicit PodcastDetailScreenState(QObject *parent = nullptr);

    // Null while the page has no controller, so callers test it first. The static cast is
    // unchecked and relies on makeController building a PodcastDetailController.
    PodcastDetailController *podcast() const { return static_cast<PodcastDetailController *>(m_controller.get()); }

    QVariantList episodes() const;
    QVariantList related() const;

    QString metaLine() const override;
    // Needs the loaded podcast, not just the controller.
    bool hasDownload() const override { return podcast() && podcast()->podcast; }
    bool hasDownloadLongPress() const override { return hasDownload(); }
    QVariantList menuEntries() const override;

    void play(bool forceMethodChoice = false) override;
    void runMenuEntry(const QString &id) override;
    Q_INVOKABLE void playEpisode(int index);
    Q_INVOKABLE void downloadItem(int index, bool forceMethodChoice = false);

protected:
    std::unique_ptr<DetailControllerBase> makeController(const QString &id, DetailRepository *repository) override;
    QString pageKind() const override { return QStringLiteral("podcast"); }
};

} // namespace vel
