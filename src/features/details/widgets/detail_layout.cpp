/*
 * Finds the width published nearest above an item, decides from it and the screen whether two
 * columns fit, and places those columns. A publisher signals the shared bus, each attached reader
 * walks up its parents again, and a changed result reaches the two-column flag through
 * widthChanged. The column item itself does not consult that flag: it lays out whatever side and
 * main items it holds when their heights, its width or the mirroring change.
 */
#include "detail_layout.h"

#include "features/details/controllers/detail_screen_state.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QScreen>

#include <cmath>
#include <limits>

namespace vel {

namespace {
constexpr qreal kNoDetailWidth = std::numeric_limits<qreal>::quiet_NaN();
// NaN never equals itself, so a plain comparison would report a change each time "no width" is set
// or found again.
bool sameDetailWidth(qreal a, qreal b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
} // namespace

DetailWidthBus &DetailWidthBus::instance() {
    static DetailWidthBus bus;
    return bus;
}

DetailAvailableWidthAttached::DetailAvailableWidthAttached(QObject *owner)
    : QObject(owner), m_item(qobject_cast<QQuickItem *>(owner)), m_published(kNoDetailWidth), m_width(kNoDetailWidth) {
    connect(&DetailWidthBus::instance(), &DetailWidthBus::published, this, &DetailAvailableWidthAttached::resolve);
    rewire();
}

DetailAvailableWidthAttached::~DetailAvailableWidthAttached() {
    for (const auto &c : m_chain) disconnect(c);
}

// A negative width withdraws the published one, while 0 still counts as a width. The value is
// stored before the bus signals, because the readers look it up during that signal.
void DetailAvailableWidthAttached::setPublished(qreal width) {
    if (width < 0) width = kNoDetailWidth;
    if (sameDetailWidth(width, m_published)) return;
    m_published = width;
    emit publishedChanged();
    emit DetailWidthBus::instance().published();
}

// Watches the parent of the item and of each ancestor, so moving a whole subtree is noticed too. A
// move changes which ancestors matter, hence the full rebuild. An owner that is no item has an
// empty chain and keeps NaN.
void DetailAvailableWidthAttached::rewire() {
    for (const auto &c : m_chain) disconnect(c);
    m_chain.clear();
    for (QQuickItem *p = m_item; p; p = p->parentItem())
        m_chain.push_back(connect(p, &QQuickItem::parentChanged, this, &DetailAvailableWidthAttached::rewire));
    resolve();
}

// The item's own published width wins, then the nearest ancestor's. With 900 published on a page
// and 400 on a panel inside it, items in the panel get 400; once the panel publishes -1 they get
// 900.
void DetailAvailableWidthAttached::resolve() {
    qreal found = kNoDetailWidth;
    for (QQuickItem *p = m_item; p; p = p->parentItem()) {
        // false: ancestors without an attached object are passed over, not given one.
        auto *a = qobject_cast<DetailAvailableWidthAttached *>(qmlAttachedPropertiesObject<DetailAvailableWidth>(p, false));
        if (a && !std::isnan(a->m_published)) {
            found = a->m_published;
            break;
        }
    }
    if (sameDetailWidth(found, m_width)) return;
    m_width = found;
    emit widthChanged();
}

DetailAvailableWidthAttached *DetailAvailableWidth::qmlAttachedProperties(QObject *object) {
    return new DetailAvailableWidthAttached(object);
}

DetailAvailableWidthAttached *DetailAvailableWidth::of(QObject *object) {
    return qobject_cast<DetailAvailableWidthAttached *>(qmlAttachedPropertiesObject<DetailAvailableWidth>(object, true));
}

DetailTwoColumnAttached::DetailTwoColumnAttached(QObject *owner)
    : QObject(owner), m_item(qobject_cast<QQuickItem *>(owner)), m_width(DetailAvailableWidth::of(owner)) {
    if (m_width) connect(m_width, &DetailAvailableWidthAttached::widthChanged, this, &DetailTwoColumnAttached::update);
    if (m_item) connect(m_item, &QQuickItem::windowChanged, this, &DetailTwoColumnAttached::watchWindow);
    watchWindow();
}

// Runs again on each change of window or screen, so the old connections go first; otherwise a
// screen the window has left would still trigger updates.
void DetailTwoColumnAttached::watchWindow() {
    disconnect(m_screen);
    disconnect(m_screenSize);
    if (QQuickWindow *window = m_item ? m_item->window() : nullptr) {
        m_screen = connect(window, &QWindow::screenChanged, this, &DetailTwoColumnAttached::watchWindow);
        if (QScreen *screen = window->screen())
            m_screenSize = connect(screen, &QScreen::geometryChanged, this, &DetailTwoColumnAttached::update);
    }
    update();
}

void DetailTwoColumnAttached::update() {
    // Until the item is in a window the primary screen stands in, and with no screen at all the
    // width is 0.
    QScreen *screen = m_item && m_item->window() ? m_item->window()->screen() : QGuiApplication::primaryScreen();
    const qreal screenWidth = screen ? screen->size().width() : 0;
    const bool two = DetailKit::isTwoColumn(m_width ? m_width->width() : kNoDetailWidth, screenWidth);
    if (two == m_twoColumn) return;
    m_twoColumn = two;
    emit isTwoColumnChanged();
}

DetailTwoColumn::DetailTwoColumn(QQuickItem *parent) : QQuickItem(parent) {}

DetailTwoColumn::~DetailTwoColumn() = default;

DetailTwoColumnAttached *DetailTwoColumn::qmlAttachedProperties(QObject *object) {
    return new DetailTwoColumnAttached(object);
}

void DetailTwoColumn::setSide(QQuickItem *item) {
    if (item == m_side) return;
    m_side = item;
    adopt(item);
    emit sideChanged();
}

void DetailTwoColumn::setMain(QQuickItem *item) {
    if (item == m_main) return;
    m_main = item;
    adopt(item);
    emit mainChanged();
}

void DetailTwoColumn::adopt(QQuickItem *item) {
    if (item) {
        item->setParentItem(this);
        // Unique, since an item that is cleared and assigned again would otherwise be connected
        // twice.
        connect(item, &QQuickItem::heightChanged, this, &DetailTwoColumn::relayout, Qt::UniqueConnection);
        connect(item, &QQuickItem::implicitHeightChanged, this, &DetailTwoColumn::relayout, Qt::UniqueConnection);
    }
    // Keys reach the main column first, whichever side it stands on.
    if (m_main && m_side) m_main->stackBefore(m_side);
    relayout();
}

void DetailTwoColumn::componentComplete() {
    QQuickItem::componentComplete();
    // The layout's mirroring is only readable from QML.
    if (QQmlContext *context = qmlContext(this)) {
        m_mirroring = new QQmlExpression(context, this, QStringLiteral("LayoutMirroring.enabled"), this);
        m_mirroring->setNotifyOnValueChanged(true);
        connect(m_mirroring, &QQmlExpression::valueChanged, this, &DetailTwoColumn::relayout);
    }
    // Also evaluates the mirroring expression for the first time, which QQmlExpression needs
    // before it reports changes.
    relayout();
}

bool DetailTwoColumn::mirrored() const {
    if (!m_mirroring) return false;
    bool undefined = false;
    const QVariant value = m_mirroring->evaluate(&undefined);
    return !undefined && value.toBool();
}

void DetailTwoColumn::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // relayout() sets the implicit height, which can change this item's own height; reacting to
    // width alone keeps that from starting another pass.
    if (newGeometry.width() != oldGeometry.width()) relayout();
}

// At width 1000 the main column gets 1000 - 320 - 24 = 656. Left to right, the side stands at 0
// and the main at 344; mirrored, the main stands at 0 and the side at 680. Below 344 the main
// width stays at 0. Each height is read after the width is set, as wrapped content may grow with
// it, and later height changes come back here.
void DetailTwoColumn::relayout() {
    const bool rtl = mirrored();
    const qreal mainWidth = std::max<qreal>(0, width() - kSideWidth - kGap);
    qreal tallest = 0;
    if (m_side) {
        m_side->setWidth(kSideWidth);
        m_side->setPosition(QPointF(rtl ? width() - kSideWidth : 0, 0));
        tallest = std::max(tallest, m_side->height());
    }
    if (m_main) {
        m_main->setWidth(mainWidth);
        m_main->setPosition(QPointF(rtl ? 0 : kSideWidth + kGap, 0));
        tallest = std::max(tallest, m_main->height());
    }
    setImplicitHeight(tallest);
}

} // namespace vel
