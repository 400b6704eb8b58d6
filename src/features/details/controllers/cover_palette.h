#pragma once
// The colour a detail page is washed in: one swatch of the cover the page
// already shows, read back at 64 × 64 (our own median cut over its pixels), a
// process-wide cache of 96 colours by source, one shared extraction per
// source for 10 s, the seed colour while nothing was extracted, and the tint
// that keeps text on it readable. The cover is never fetched a second time
// for its colours: they come from the picture the page has loaded.

#include "core/utils/clock.h"
#include "core/utils/shared_future.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <list>
#include <optional>
#include "core/utils/lifetime.h"

namespace vel {

// The six swatches of a palette, each absent when no colour of the image
// falls into it.
struct CoverSwatches {
    std::optional<QColor> vibrant;
    std::optional<QColor> darkVibrant;
    std::optional<QColor> lightVibrant;
    std::optional<QColor> muted;
    std::optional<QColor> darkMuted;
    std::optional<QColor> dominant;
};

// Median cut of the opaque pixels into at most 16 boxes, each box's mean
// colour classed by its saturation and lightness; the most populous box of
// each class is its swatch.
CoverSwatches extractSwatches(const QImage &image);
// Vibrant, dark vibrant, dominant, muted, dark muted, light vibrant: the first present.
std::optional<QColor> pickCoverColor(const CoverSwatches &swatches);
// The second colour of the placeholder pair of the seed.
QColor coverSeedColor(std::int64_t artSeed, bool dark);
// (lighter luminance + 0.05) / (darker luminance + 0.05).
double contrastRatio(const QColor &a, const QColor &b);
// The cover mixed towards the background from 0.55 in steps of 0.05 until the
// text reaches a contrast of 4.5 (at most the background itself).
QColor coverTint(const QColor &cover, const QColor &background, const QColor &text);

// Least recently used first; at most kCapacity colours.
class CoverColorCache {
public:
    static constexpr int kCapacity = 96;
    // A hit becomes the most recent entry.
    std::optional<QColor> take(const QString &source);
    void put(const QString &source, const QColor &color);
    int size() const { return static_cast<int>(m_order.size()); }

private:
    std::list<std::pair<QString, QColor>> m_order;
    QHash<QString, std::list<std::pair<QString, QColor>>::iterator> m_index;
};

class CoverColorService : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kSharing{10000};
    static constexpr int kSide = 64;

    // Null clock: the system clock.
    explicit CoverColorService(const Clock *clock = nullptr);
    ~CoverColorService() override;

    std::optional<QColor> cachedCoverColor(const QString &source) { return m_cache.take(source); }
    // The colour of `image`, the picture shown for `source`. Never fails:
    // none when nothing usable was found.
    QCoro::Task<std::optional<QColor>> extractCoverColor(QString source, QImage image);
    int extractions() const { return m_extractions; }
    CoverColorCache &cache() { return m_cache; }

signals:
    // Every page washed in the colour of `source` takes it.
    void extracted(const QString &source, const QColor &color);

private:
    QCoro::Task<std::optional<QColor>> run(QString source, QImage image);

    struct InFlight {
        SharedFuture<std::optional<QColor>> future;
        Micros started;
    };
    const Clock *m_clock;
    CoverColorCache m_cache;
    QHash<QString, InFlight> m_inFlight;
    int m_extractions = 0;
    LifeToken m_life;
};

CoverColorService &coverColorService();

// The page's colour: the extracted cover colour of `source`, else the seed
// colour; a result of an earlier source never replaces a newer one's. The
// picture comes from the page (takeImage); a colour another page of the same
// source extracted is taken as well.
class CoverPaletteBuilder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 artSeed READ artSeed WRITE setArtSeed NOTIFY changed)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(bool extracted READ extracted NOTIFY changed)
public:
    explicit CoverPaletteBuilder(QObject *parent = nullptr);
    ~CoverPaletteBuilder() override;
    void setService(CoverColorService *service);

    qint64 artSeed() const { return m_artSeed; }
    void setArtSeed(qint64 seed);
    QString source() const { return m_source; }
    void setSource(const QString &source);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    QColor color() const { return m_extracted ? *m_extracted : coverSeedColor(m_artSeed, m_dark); }
    bool extracted() const { return m_extracted.has_value(); }

    // The picture the page shows for `source`, read back small; ignored
    // once the source has changed or a colour is known.
    Q_INVOKABLE void takeImage(const QImage &image, const QString &source);

    Q_INVOKABLE static QColor tint(const QColor &cover, const QColor &background, const QColor &text) {
        return coverTint(cover, background, text);
    }

signals:
    void changed();

private:
    QCoro::Task<> request(QImage image);
    CoverColorService &service() const;
    void follow();

    CoverColorService *m_service = nullptr;
    QMetaObject::Connection m_following;
    qint64 m_artSeed = 0;
    QString m_source;
    bool m_dark = true;
    std::optional<QColor> m_extracted;
    int m_requests = 0;
    LifeToken m_life;
};

} // namespace vel
