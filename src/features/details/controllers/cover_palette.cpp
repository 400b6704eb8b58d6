/*
 * Derives one wash colour from a cover picture and hands it to the pages showing that cover. A
 * builder passes its page's picture to the service, which answers from the cache, joins a recent
 * run for the same source, or starts a new one on a pool thread. A finished run stores its colour
 * and then signals it, so other builders with that source pick it up too. Until then a builder
 * shows the seed colour. Source changes and destruction are handled by request serials and life
 * watches, which are checked after each wait that is followed by a use of members.
 */
#include "features/details/controllers/cover_palette.h"

#include "core/playback/playback_error.h"
#include "core/utils/async.h"
#include "core/widgets/media/artwork_rules.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cmath>

namespace vel {

namespace {

// A group of pixels in the median cut. `range` and `widest` are cached by measure() and go stale
// when `pixels` changes, so measure again after every edit.
struct Box {
    std::vector<QRgb> pixels;
    int range = -1;
    int widest = 0;
    // Measured once when the box is made; a split makes two new boxes.
    void measure() { widest = channelOfWidestRange(range); }
    // The parameter hides the member of the same name; measure() passes the member in, which is
    // how this const method fills it. On a tie the earlier channel wins. Without pixels the range
    // stays -1.
    int channelOfWidestRange(int &range) const {
        std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
        for (QRgb p : pixels) {
            const std::array<int, 3> c{qRed(p), qGreen(p), qBlue(p)};
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], c[i]);
                hi[i] = std::max(hi[i], c[i]);
            }
        }
        int best = 0;
        range = -1;
        for (int i = 0; i < 3; ++i)
            if (hi[i] - lo[i] > range) {
                range = hi[i] - lo[i];
                best = i;
            }
        return best;
    }
    QColor mean() const {
        qint64 r = 0, g = 0, b = 0;
        for (QRgb p : pixels) {
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
        // The floor of 1 avoids dividing by zero, so an empty box would give black.
        const auto n = static_cast<qint64>(std::max<size_t>(1, pixels.size()));
        return QColor(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
    }
};

int channel(QRgb p, int c) { return c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p); }

// Turns an sRGB channel of 0 to 255 into linear light from 0 to 1, which the luminance weights
// require.
double linear(double c) {
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c) {
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

// `t` is the share of `b`: 0 gives `a`, 1 gives `b`. Alpha is not carried over, so the result is
// opaque.
QColor mix(const QColor &a, const QColor &b, double t) {
    auto lerp = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()));
}

// The palette runs on a pool thread; only the colour comes back. A picture
// larger than the palette's side is brought down to it first.
QCoro::Task<std::optional<QColor>> paletteOffThread(QImage picture) {
    // QPromise can't be copied, so a shared pointer lets the pool's lambda hold it and keeps it
    // alive until finish().
    auto promise = std::make_shared<QPromise<std::optional<QColor>>>();
    QFuture<std::optional<QColor>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, picture] {
        const int side = CoverColorService::kSide;
        // The aspect ratio is ignored because only colours matter: 300 × 200 becomes 64 × 64,
        // while a picture already within 64 on both sides is used as it is.
        const QImage image = picture.width() > side || picture.height() > side
                                 ? picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 : picture;
        // A null picture still delivers a result, an empty one, so the await below has something
        // to return.
        if (image.isNull()) promise->addResult(std::optional<QColor>());
        else promise->addResult(pickCoverColor(extractSwatches(image)));
        promise->finish();
    });
    co_return co_await future;
}

} // namespace

CoverSwatches extractSwatches(const QImage &source) {
    CoverSwatches result;
    // Rows are read as QRgb below, which holds only for 32-bit unpremultiplied pixels; other
    // formats are converted first.
    const bool direct = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32;
    const QImage image = direct ? source : source.convertToFormat(QImage::Format_ARGB32);
    std::vector<Box> boxes(1);
    boxes.front().pixels.reserve(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) >= 125) boxes.front().pixels.push_back(line[x]);
    }
    // With no pixel opaque enough, all six swatches stay absent.
    if (boxes.front().pixels.empty()) return result;
    boxes.front().measure();
    boxes.reserve(16);
    while (boxes.size() < 16) {
        // Split the box with the widest channel range at its median.
        int pick = -1, widest = 0, channelToSplit = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].pixels.size() < 2) continue;
            // `widest` starts at 0, so a box of a single colour is not picked. A flat cover
            // therefore stops at one box instead of reaching 16.
            if (boxes[i].range > widest) {
                widest = boxes[i].range;
                pick = static_cast<int>(i);
                channelToSplit = boxes[i].widest;
            }
        }
        if (pick < 0) break;
        auto &pixels = boxes[pick].pixels;
        // Boxes picked here hold at least two pixels, so neither half is empty: five pixels split
        // into two and three.
        const auto middle = pixels.begin() + static_cast<std::ptrdiff_t>(pixels.size() / 2);
        // A partial ordering is enough, as it puts the lower values before the middle without the
        // cost of a full sort.
        std::nth_element(pixels.begin(), middle, pixels.end(),
                         [channelToSplit](QRgb a, QRgb b) { return channel(a, channelToSplit) < channel(b, channelToSplit); });
        Box upper;
        // The upper half is copied out before the erase removes it, and then both halves are
        // measured afresh.
        upper.pixels.assign(middle, pixels.end());
        pixels.erase(middle, pixels.end());
        boxes[pick].measure();
        upper.measure();
        boxes.push_back(std::move(upper));
    }
    struct Best {
        size_t population = 0;
        std::optional<QColor> color;
        void offer(size_t n, const QColor &c) {
            // The strict comparison keeps the earlier box when two are equally populous.
            if (n > population) {
                population = n;
                color = c;
            }
        }
    };
    Best vibrant, darkVibrant, lightVibrant, muted, darkMuted, dominant;
    for (const Box &box : boxes) {
        if (box.pixels.empty()) continue;
        const QColor c = box.mean();
        const size_t n = box.pixels.size();
        dominant.offer(n, c);
        const double s = c.hslSaturationF();
        const double l = c.lightnessF();
        const bool saturated = s >= 0.35;
        // For example, (200, 40, 40) has a lightness near 0.47 and a saturation near 0.67, so it
        // is vibrant. Pale, unsaturated boxes belong to no class and count for the dominant colour
        // alone.
        if (l < 0.3) (saturated ? darkVibrant : darkMuted).offer(n, c);
        else if (l > 0.7) {
            if (saturated) lightVibrant.offer(n, c);
        } else (saturated ? vibrant : muted).offer(n, c);
    }
    result.vibrant = vibrant.color;
    result.darkVibrant = darkVibrant.color;
    result.lightVibrant = lightVibrant.color;
    result.muted = muted.color;
    result.darkMuted = darkMuted.color;
    result.dominant = dominant.color;
    return result;
}

std::optional<QColor> pickCoverColor(const CoverSwatches &s) {
    for (const auto *c : {&s.vibrant, &s.darkVibrant, &s.dominant, &s.muted, &s.darkMuted, &s.lightVibrant})
        if (*c) return *c;
    return std::nullopt;
}

QColor coverSeedColor(std::int64_t artSeed, bool dark) { return artworkGradient(artSeed, dark).second; }

// The order of the arguments doesn't matter. The ratio runs from 1 for equal luminance to 21 for
// black and white.
double contrastRatio(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor coverTint(const QColor &cover, const QColor &background, const QColor &text) {
    double t = 0.55;
    QColor tint = mix(cover, background, t);
    // White text on a white cover over black starts at grey 115, a contrast of about 4.7, and
    // stops at once. The cap at 1.0 ends the loop even where the background itself misses 4.5.
    while (t < 1.0 && contrastRatio(text, tint) < 4.5) {
        t = std::min(1.0, t + 0.05);
        tint = mix(cover, background, t);
    }
    return tint;
}

std::optional<QColor> CoverColorCache::take(const QString &source) {
    auto it = m_index.find(source);
    if (it == m_index.end()) return std::nullopt;
    const QColor color = it.value()->second;
    // Erasing the node invalidates the iterator held in the index, so it is replaced at once.
    // Other entries' iterators survive, as list nodes don't move.
    m_order.erase(it.value());
    m_order.emplace_back(source, color);
    it.value() = std::prev(m_order.end());
    return color;
}

void CoverColorCache::put(const QString &source, const QColor &color) {
    // A known source is removed first, so each source has one node and the index and list stay the
    // same size.
    if (auto it = m_index.find(source); it != m_index.end()) {
        m_order.erase(it.value());
        m_index.erase(it);
    }
    m_order.emplace_back(source, color);
    m_index.insert(source, std::prev(m_order.end()));
    while (static_cast<int>(m_order.size()) > kCapacity) {
        // The index entry goes first because its key is read from the node about to be popped.
        m_index.remove(m_order.front().first);
        m_order.pop_front();
    }
}

CoverColorService::CoverColorService(const Clock *clock) : m_clock(clock ? clock : &systemClock()) {}

// Coroutines still waiting find their watch ended and return without touching the service's
// members.
CoverColorService::~CoverColorService() { m_life.end(); }

QCoro::Task<std::optional<QColor>> CoverColorService::extractCoverColor(QString source, QImage image) {
    const LifeWatch alive = m_life.watch();
    if (auto hit = m_cache.take(source)) co_return hit;
    const Micros now = m_clock->monotonic();
    if (auto it = m_inFlight.constFind(source); it != m_inFlight.cend() && now - it->started < kSharing) {
        // The future is copied because the map entry may be erased or replaced while this waits.
        const auto shared = it->future;
        co_return co_await shared;
    }
    auto future = SharedFuture<std::optional<QColor>>::start(run(source, std::move(image)));
    // Replaces an entry older than ten seconds; that older run still finishes for those awaiting
    // it.
    m_inFlight.insert(source, {future, now});
    std::optional<QColor> color = co_await future;
    if (!alive) co_return std::optional<QColor>{};
    // A newer run that replaced this one keeps its entry.
    if (auto it = m_inFlight.find(source); it != m_inFlight.end() && it->future.sameAs(future)) m_inFlight.erase(it);
    co_return color;
}

QCoro::Task<std::optional<QColor>> CoverColorService::run(QString source, QImage image) {
    const LifeWatch alive = m_life.watch();
    ++m_extractions;
    std::optional<QColor> color = co_await paletteOffThread(std::move(image));
    if (!alive) co_return std::optional<QColor>{};
    if (!color) {
        qDebug().noquote() << "[cover-palette] no usable swatch in " + redactUrlQueries(source);
        co_return std::nullopt;
    }
    // Cached before the signal, so a slot that looks the colour up finds it. A failed extraction
    // isn't cached, and a later request tries again.
    m_cache.put(source, *color);
    emit extracted(source, *color);
    co_return color;
}

CoverColorService &coverColorService() {
    static CoverColorService service;
    return service;
}

CoverPaletteBuilder::CoverPaletteBuilder(QObject *parent) : QObject(parent) { follow(); }

CoverPaletteBuilder::~CoverPaletteBuilder() { m_life.end(); }

CoverColorService &CoverPaletteBuilder::service() const { return m_service ? *m_service : coverColorService(); }

void CoverPaletteBuilder::setService(CoverColorService *service) {
    // The service is not owned and must outlive its use here; null returns to the shared one.
    m_service = service;
    follow();
}

void CoverPaletteBuilder::follow() {
    // The old connection is dropped first, so the builder listens to one service at a time.
    disconnect(m_following);
    m_following = connect(&service(), &CoverColorService::extracted, this,
                          [this](const QString &source, const QColor &color) {
                              if (source != m_source || m_extracted) return;
                              m_extracted = color;
                              emit changed();
                          });
}

void CoverPaletteBuilder::setArtSeed(qint64 seed) {
    if (seed == m_artSeed) return;
    m_artSeed = seed;
    emit changed();
}

void CoverPaletteBuilder::setDark(bool dark) {
    if (dark == m_dark) return;
    m_dark = dark;
    emit changed();
}

void CoverPaletteBuilder::setSource(const QString &source) {
    if (source == m_source) return;
    m_source = source;
    m_extracted.reset();
    // Makes a request for the previous source stale. The cache is then asked before changed() goes
    // out, so a known cover shows its colour without passing through the seed.
    ++m_requests;
    if (!m_source.isEmpty()) m_extracted = service().cachedCoverColor(m_source);
    emit changed();
}

void CoverPaletteBuilder::takeImage(const QImage &image, const QString &source) {
    if (source != m_source || m_source.isEmpty() || m_extracted || image.isNull()) return;
    fireAndForget(request(image), QStringLiteral("[cover-palette] "));
}

QCoro::Task<> CoverPaletteBuilder::request(QImage image) {
    const int serial = ++m_requests;
    const LifeWatch guard = m_life.watch();
    std::optional<QColor> color = co_await service().extractCoverColor(m_source, std::move(image));
    // A fresh run signals its colour before returning it, so the slot in follow() may have set it
    // already; the equality test avoids a second changed(). A cache hit sends no signal and is
    // taken here.
    if (!guard || serial != m_requests || !color || m_extracted == color) co_return;
    m_extracted = color;
    emit changed();
}

} // namespace vel
