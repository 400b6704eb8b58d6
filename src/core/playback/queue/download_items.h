#pragma once
// What playback reads of the downloads: the records of finished and running
// downloads, as a snapshot. The download store implements the source once it
// exists; until one is installed, playback sees no downloads.

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace vel {

enum class DownloadItemStatus { resolving, queued, downloading, done, failed };

struct DownloadItem {
    // Equals the id of the downloaded media item.
    QString id;
    std::optional<QString> seriesId;
    DownloadItemStatus status = DownloadItemStatus::queued;
    std::optional<QString> filePath;
    // Language to subtitle file path, in the order the download recorded them.
    QList<std::pair<QString, QString>> subtitlePaths;
    std::int64_t totalBytes = 0;

    bool operator==(const DownloadItem &) const = default;
};

class DownloadItemsSource {
public:
    virtual ~DownloadItemsSource() = default;
    // Every record as it stands now.
    virtual QList<DownloadItem> downloadItems() const = 0;
};

// The installed source; one with no records when none is installed.
const DownloadItemsSource &downloadItemsSource();
// Installs the process-wide source (it must live until replaced); nullptr
// goes back to the empty one.
void setDownloadItemsSource(const DownloadItemsSource *source);

// A source whose records a test sets by hand.
class FakeDownloadItemsSource final : public DownloadItemsSource {
public:
    explicit FakeDownloadItemsSource(QList<DownloadItem> items = {}) : m_items(std::move(items)) {}
    QList<DownloadItem> downloadItems() const override { return m_items; }
    void setItems(QList<DownloadItem> items) { m_items = std::move(items); }

private:
    QList<DownloadItem> m_items;
};

} // namespace vel
