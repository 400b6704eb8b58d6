/*
 * Holds the hero slider's position and works out where its cards lie and what input does to them.
 * A page is the position in the view and may lie beyond the slide count when looping; a slide is
 * the index of the real item. Keys, taps and automatic advance do not move the state themselves:
 * they emit animateTo, and the view's report through onPageChanged then updates page and slide.
 * The geometry takes a fractional position q, so cards can be placed in the middle of a movement.
 */
#include "features/home/home_hero_slider_state.h"

#include "core/models/home_feed.h"
#include "core/theme/theme.h"

#include <QtMath>

#include <algorithm>

namespace vel {

void HomeHeroSliderState::rebuild() {
    // Keeps the slide valid when the count shrinks: slide 4 of 5 becomes slide 2 when 3 remain,
    // and an empty slider goes to 0.
    m_slide = m_count > 0 ? std::clamp(m_slide, 0, m_count - 1) : 0;
    m_page = loopBase() + m_slide;
}

void HomeHeroSliderState::setCount(int count) {
    count = std::max(0, count);
    if (count == m_count) return;
    m_count = count;
    rebuild();
    emit changed();
}

void HomeHeroSliderState::setWidth(qreal width) {
    // qFuzzyCompare is relative and unreliable near zero; adding 1 to both sides makes a width of
    // 0 comparable.
    if (qFuzzyCompare(width + 1, m_width + 1)) return;
    // Must be read before m_width changes, since the comparison below is between the old and the
    // new width.
    const bool wasPeek = peek();
    m_width = width;
    if (wasPeek != peek()) rebuild();
    emit changed();
}

void HomeHeroSliderState::setHeight(qreal height) {
    if (qFuzzyCompare(height + 1, m_height + 1)) return;
    m_height = height;
    emit changed();
}

void HomeHeroSliderState::setRightToLeft(bool rtl) {
    if (rtl == m_rtl) return;
    m_rtl = rtl;
    emit changed();
}

qreal HomeHeroSliderState::cardWidth() const {
    // The widest 16:9 card that fits the height less 64: a height of 424 leaves 360 and gives 640.
    // The upper bound is kept at 0 or more because std::clamp needs ordered limits.
    const qreal byHeight = std::clamp((m_height - 64) * 16.0 / 9.0, 0.0, std::max(0.0, m_width));
    return std::min(CardMetrics::heroPeekCardWidthFor(m_width), byHeight);
}

int HomeHeroSliderState::realOf(int page) const {
    if (!looping()) return page;
    // The remainder keeps the sign of the page in C++: with 5 slides, page 12 is slide 2, while
    // page -1 gives -1 and is moved up to 4.
    const int r = page % m_count;
    return r < 0 ? r + m_count : r;
}

// Lists the pages less than 2 away from q, nearest first. When looping, four candidates around q
// suffice: 10.3 gives 10, 11, 9, 12. At exactly 10, page 12 is dropped, and the stable sort keeps
// 9 before 11.
QList<int> HomeHeroSliderState::byDistance(qreal q) const {
    QList<int> pages;
    if (looping()) {
        const int f = static_cast<int>(std::floor(q));
        for (int p = f - 1; p <= f + 2; ++p) pages.push_back(p);
    } else {
        for (int p = 0; p < m_count; ++p) pages.push_back(p);
    }
    QList<int> out;
    for (int p : pages)
        if (p >= 0 && std::abs(p - q) < 2) out.push_back(p);
    std::stable_sort(out.begin(), out.end(), [q](int a, int b) { return std::abs(a - q) < std::abs(b - q); });
    return out;
}

// Shrinks from 1 at the centre to 0.82 one page away and 0.74 at two, then stays there. Both
// formulas give 0.82 at distance 1, so the size does not jump.
qreal HomeHeroSliderState::scaleAt(qreal distance) {
    const qreal a = std::abs(distance);
    if (a <= 1) return 1 - 0.18 * a;
    return 0.82 - 0.08 * std::min(a - 1, 1.0);
}

// Full up to one page away, 0.5 at 1.5 and 0 at 2, the distance at which rectFor stops giving a
// rectangle.
qreal HomeHeroSliderState::opacityAt(qreal distance) {
    return std::clamp(2 - std::abs(distance), 0.0, 1.0);
}

qreal HomeHeroSliderState::veilAt(qreal distance) {
    return 0.5 * std::clamp(std::abs(distance), 0.0, 1.0);
}

qreal HomeHeroSliderState::shadowAt(qreal distance) {
    return 0.4 * std::clamp(1 - std::abs(distance), 0.0, 1.0);
}

// Scales the card about its own centre. With width 1000, a 640 by 360 card and a step of 500, the
// page after q is centred at x 1000 and measures 524.8 by 295.2, its top at 32.4. Right to left it
// is centred at 0.
QRectF HomeHeroSliderState::rectFor(int page, bool rtl, qreal q, qreal width, qreal cardWidth, qreal cardHeight,
                                    qreal step) {
    const qreal d = page - q;
    if (std::abs(d) >= 2) return {};
    const qreal s = scaleAt(d);
    const qreal cx = width / 2 + (rtl ? -d * step : d * step);
    const qreal cy = cardHeight / 2;
    const qreal w = cardWidth * s;
    const qreal h = cardHeight * s;
    return {cx - w / 2, cy - h / 2, w, h};
}

QRectF HomeHeroSliderState::rectFor(int page, qreal q) const {
    return rectFor(page, m_rtl, q, m_width, cardWidth(), cardHeight(), step());
}

int HomeHeroSliderState::hitTest(QPointF p, qreal q) const {
    // Nearest first, so where cards overlap the one closer to the centre gets the point.
    for (int page : byDistance(q)) {
        const QRectF r = rectFor(page, q);
        if (r.isEmpty()) continue;
        if (p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom()) return page;
    }
    return -1;
}

void HomeHeroSliderState::onPageChanged(int page) {
    if (m_count == 0) return;
    const int slide = looping() ? realOf(page) : std::clamp(page, 0, m_count - 1);
    if (page == m_page && slide == m_slide) return;
    m_page = page;
    m_slide = slide;
    emit changed();
}

void HomeHeroSliderState::animateToSlide(int slide) {
    if (m_count == 0) return;
    // m_page - m_slide is the first page of the current round, so the target stays near: at page
    // 12 with slide 2, slide 4 is page 14, not page 4.
    emit animateTo(looping() ? slide + (m_page - m_slide) : slide);
}

void HomeHeroSliderState::advanceSlide() {
    if (m_count == 0) return;
    animateToSlide((m_slide + 1) % m_count);
}

// Steps in reading order and stops at the first and last slide even when looping; false tells the
// caller that nothing moved.
bool HomeHeroSliderState::readingStep(int step) {
    if (step > 0 && m_slide < m_count - 1) {
        emit animateTo(m_page + 1);
        return true;
    }
    if (step < 0 && m_slide > 0) {
        emit animateTo(m_page - 1);
        return true;
    }
    return false;
}

bool HomeHeroSliderState::handleKey(int key) {
    if (key == Qt::Key_Right) return readingStep(m_rtl ? -1 : 1);
    if (key == Qt::Key_Left) return readingStep(m_rtl ? 1 : -1);
    return false;
}

// True means the current page was tapped and nothing moves; another page is brought to the centre
// first and gives false.
bool HomeHeroSliderState::tapPage(int page) {
    if (page == m_page) return true;
    emit animateTo(page);
    return false;
}

QString HomeHeroSliderState::pictureOf(const QVariant &slide) {
    if (!slide.canConvert<SliderItem>()) return {};
    // A copy of the slide: a reference into the converted temporary would
    // dangle past this line.
    const SliderItem value = slide.value<SliderItem>();
    const std::optional<MediaItem> &item = value.item();
    if (!item) return {};
    return item->backdropUrl().value_or(item->artworkUrl().value_or(QString()));
}

qreal HomeHeroSliderState::dragPosition(qreal startPosition, qreal dx) const {
    const qreal pageWidth = peek() ? step() : m_width;
    if (pageWidth <= 0 || m_count <= 0) return startPosition;
    // Dragging left moves forward, or backward when right to left: with a page width of 500, a dx
    // of -250 from 10 gives 10.5, or 9.5 mirrored.
    const qreal q = startPosition + (m_rtl ? dx : -dx) / pageWidth;
    if (looping()) return q;
    return std::clamp(q, 0.0, qreal(m_count - 1));
}

int HomeHeroSliderState::dragTarget(qreal startPosition, qreal position, qreal velocityX) const {
    constexpr qreal kFlick = 300; // px/s
    if (m_count <= 0) return m_page;
    int target = static_cast<int>(std::lround(position));
    const int start = static_cast<int>(std::lround(startPosition));
    // A flick counts only if rounding would return to the start: 10 dragged to 10.2 at 300 px/s
    // goes to 11, while 10.6 already rounds to 11 and gains no extra page. The direction comes
    // from the distance dragged, not from the sign of the velocity.
    if (target == start && std::abs(velocityX) >= kFlick && position != startPosition)
        target += position > startPosition ? 1 : -1;
    if (!looping()) target = std::clamp(target, 0, m_count - 1);
    return target;
}

} // namespace vel
