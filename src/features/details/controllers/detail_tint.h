#pragma once
// The colours of the wash behind a detail page: the seed pair of the item on
// the theme's brightness, and the three gradient colours drawn from it (or
// from the cover's tint once a cover colour is known). The view only animates
// between the colours given here.

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

namespace vel {

// Top, middle and bottom colours of the wash (stops 0, 0.45 and 1).
std::array<QColor, 3> detailTintColors(std::int64_t artSeed, bool dark, std::optional<QColor> cover,
                                       const QColor &background, const QColor &text);

// The item's seed pair on the current brightness; nothing reads it yet, it
// is what a page's palette scope carries.
class DetailPaletteScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 artSeed READ artSeed WRITE setArtSeed NOTIFY inputsChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList seedPair READ seedPair NOTIFY seedPairChanged)
public:
    explicit DetailPaletteScope(QObject *parent = nullptr) : QObject(parent) {}
    qint64 artSeed() const { return m_artSeed; }
    void setArtSeed(qint64 seed);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    QVariantList seedPair() const;

signals:
    void inputsChanged();
    void seedPairChanged();

private:
    void update(qint64 seed, bool dark);
    qint64 m_artSeed = 0;
    bool m_dark = true;
};

class DetailTint : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 artSeed READ artSeed WRITE setArtSeed NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    // A cover colour counts only with hasCover set.
    Q_PROPERTY(bool hasCover READ hasCover WRITE setHasCover NOTIFY changed)
    Q_PROPERTY(QColor coverColor READ coverColor WRITE setCoverColor NOTIFY changed)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY changed)
    Q_PROPERTY(QColor text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QColor top READ top NOTIFY changed)
    Q_PROPERTY(QColor middle READ middle NOTIFY changed)
    Q_PROPERTY(QColor bottom READ bottom NOTIFY changed)
public:
    explicit DetailTint(QObject *parent = nullptr);

    qint64 artSeed() const { return m_artSeed; }
    void setArtSeed(qint64 v);
    bool dark() const { return m_dark; }
    void setDark(bool v);
    bool hasCover() const { return m_hasCover; }
    void setHasCover(bool v);
    QColor coverColor() const { return m_cover; }
    void setCoverColor(const QColor &v);
    QColor background() const { return m_background; }
    void setBackground(const QColor &v);
    QColor text() const { return m_text; }
    void setText(const QColor &v);
    QColor top() const { return m_colors[0]; }
    QColor middle() const { return m_colors[1]; }
    QColor bottom() const { return m_colors[2]; }

signals:
    void changed();

private:
    void recompute();
    qint64 m_artSeed = 0;
    bool m_dark = true;
    bool m_hasCover = false;
    QColor m_cover;
    QColor m_background{Qt::black};
    QColor m_text{Qt::white};
    std::array<QColor, 3> m_colors;
};

} // namespace vel
