#pragma once
// The hero slider's rules: which presentation a width gets, the looping page
// space of the peek carousel (page p shows slide p mod count, starting at
// count × 10000 so either direction runs for thousands of slides), the
// geometry and look of each peek card, the keys, and the tap hit test.

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vel {

class HomeHeroSliderState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY changed)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(qreal height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY changed)
    Q_PROPERTY(bool peek READ peek NOTIFY changed)
    Q_PROPERTY(bool looping READ looping NOTIFY changed)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY changed)
    Q_PROPERTY(int currentSlide READ currentSlide NOTIFY changed)
    Q_PROPERTY(qreal cardWidth READ cardWidth NOTIFY changed)
    Q_PROPERTY(qreal cardHeight READ cardHeight NOTIFY changed)
    Q_PROPERTY(qreal step READ step NOTIFY changed)
public:
    static constexpr qreal kPeekBreakpoint = 600;
    static constexpr int kLoopFactor = 10000;

    explicit HomeHeroSliderState(QObject *parent = nullptr) : QObject(parent) {}

    int count() const { return m_count; }
    // Keeps the current slide a valid index: clamped to count - 1, and the
    // carousel rebuilt at loop base + that slide.
    void setCount(int count);
    qreal width() const { return m_width; }
    // Crossing 600 switches presentation and keeps the current slide.
    void setWidth(qreal width);
    qreal height() const { return m_height; }
    void setHeight(qreal height);
    bool rightToLeft() const { return m_rtl; }
    void setRightToLeft(bool rtl);

    bool peek() const { return m_width >= kPeekBreakpoint; }
    bool looping() const { return peek() && m_count > 1; }
    int currentPage() const { return m_page; }
    int currentSlide() const { return m_slide; }
    int loopBase() const { return looping() ? m_count * kLoopFactor : 0; }

    // Peek card size: the metrics' peek width, no more than (height - 64) × 16/9.
    qreal cardWidth() const;
    qreal cardHeight() const { return cardWidth() / (16.0 / 9.0); }
    qreal step() const { return 0.56 * cardWidth(); }

    Q_INVOKABLE int realOf(int page) const;
    // Pages to paint around position q, nearest first (equal distances in
    // ascending page order).
    Q_INVOKABLE QList<int> byDistance(qreal q) const;
    // The card of `page` at position q; an empty rectangle when it is two or
    // more steps away. Uses the state's width and direction.
    Q_INVOKABLE QRectF rectFor(int page, qreal q) const;
    static QRectF rectFor(int page, bool rtl, qreal q, qreal width, qreal cardWidth, qreal cardHeight, qreal step);
    Q_INVOKABLE static qreal scaleAt(qreal distance);
    Q_INVOKABLE static qreal opacityAt(qreal distance);
    Q_INVOKABLE static qreal veilAt(qreal distance);
    Q_INVOKABLE static qreal shadowAt(qreal distance);
    // The page whose card holds the point (left and top inclusive); -1 for none.
    Q_INVOKABLE int hitTest(QPointF point, qreal q) const;

    // The slide's picture: its item's backdrop, else its artwork; empty for none.
    Q_INVOKABLE static QString pictureOf(const QVariant &slide);

    // The page settled: current page and slide follow.
    Q_INVOKABLE void onPageChanged(int page);
    Q_INVOKABLE void animateToSlide(int slide);
    // The next slide, from the last back to the first.
    Q_INVOKABLE void advanceSlide();
    // +1 or -1 in reading order; false (ignored) at the first or last slide.
    Q_INVOKABLE bool readingStep(int step);
    // Qt::Key_Left / Key_Right in the current direction; false for other keys.
    Q_INVOKABLE bool handleKey(int key);
    // A tap on a peek card: the current page opens (true), another moves there.
    Q_INVOKABLE bool tapPage(int page);
    // A drag of `dx` pixels from `startPosition`: the fractional page shown,
    // moving forward when dragged against the reading direction; within the
    // pages unless looping.
    Q_INVOKABLE qreal dragPosition(qreal startPosition, qreal dx) const;
    // Where a released drag settles: the nearest page, or one page on in the
    // drag's direction after a quick flick that has not left its page.
    Q_INVOKABLE int dragTarget(qreal startPosition, qreal position, qreal velocityX) const;

signals:
    void changed();
    // Where the pager should go (animated); settles through onPageChanged.
    void animateTo(int page);

private:
    void rebuild();

    int m_count = 0;
    qreal m_width = 0;
    qreal m_height = 0;
    bool m_rtl = false;
    int m_page = 0;
    int m_slide = 0;
};

} // namespace vel
