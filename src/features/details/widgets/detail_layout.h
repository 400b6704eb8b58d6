#pragma once
// The width a detail body really has (narrower than the window while the
// shell's sidebar is open), passed down the visual tree, and the two-column
// body built on it. Any item reads `DetailAvailableWidth.width`: the nearest
// width published on itself or an ancestor, NaN outside a detail body.

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQmlExpression;

namespace vel {

// Publishing is rare and the readers are few, so every reader re-resolves
// when any publisher changes: a publisher made after its readers (QML builds
// children before the parent's bindings run) is still found.
class DetailWidthBus : public QObject {
    Q_OBJECT
public:
    static DetailWidthBus &instance();
signals:
    void published();
};

class DetailAvailableWidthAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // NaN publishes nothing.
    Q_PROPERTY(qreal published READ published WRITE setPublished NOTIFY publishedChanged)
    Q_PROPERTY(qreal width READ width NOTIFY widthChanged)
public:
    explicit DetailAvailableWidthAttached(QObject *owner);
    ~DetailAvailableWidthAttached() override;

    qreal published() const { return m_published; }
    void setPublished(qreal width);
    qreal width() const { return m_width; }

signals:
    void publishedChanged();
    void widthChanged();

private:
    void rewire();
    void resolve();

    QQuickItem *m_item = nullptr;
    qreal m_published;
    qreal m_width;
    QList<QMetaObject::Connection> m_chain;
};

class DetailAvailableWidth : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("an attached value")
    QML_ATTACHED(DetailAvailableWidthAttached)
public:
    static DetailAvailableWidthAttached *qmlAttachedProperties(QObject *object);
    // The attached value of an item, made when it has none yet.
    static DetailAvailableWidthAttached *of(QObject *object);
};

class DetailTwoColumnAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isTwoColumn READ isTwoColumn NOTIFY isTwoColumnChanged)
public:
    explicit DetailTwoColumnAttached(QObject *owner);
    bool isTwoColumn() const { return m_twoColumn; }

signals:
    void isTwoColumnChanged();

private:
    void watchWindow();
    void update();

    QQuickItem *m_item = nullptr;
    DetailAvailableWidthAttached *m_width = nullptr;
    QMetaObject::Connection m_screen;
    QMetaObject::Connection m_screenSize;
    bool m_twoColumn = false;
};

// A 320-wide side column, a 24 gap and the main column in the rest; in
// right-to-left layouts the side column stands on the right. As high as the
// taller column.
class DetailTwoColumn : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(DetailTwoColumnAttached)
    Q_PROPERTY(QQuickItem *side READ side WRITE setSide NOTIFY sideChanged)
    Q_PROPERTY(QQuickItem *main READ main WRITE setMain NOTIFY mainChanged)
public:
    static constexpr qreal kSideWidth = 320;
    static constexpr qreal kGap = 24;

    explicit DetailTwoColumn(QQuickItem *parent = nullptr);
    ~DetailTwoColumn() override;
    static DetailTwoColumnAttached *qmlAttachedProperties(QObject *object);

    QQuickItem *side() const { return m_side; }
    void setSide(QQuickItem *item);
    QQuickItem *main() const { return m_main; }
    void setMain(QQuickItem *item);

signals:
    void sideChanged();
    void mainChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void adopt(QQuickItem *item);
    void relayout();
    bool mirrored() const;

    QPointer<QQuickItem> m_side;
    QPointer<QQuickItem> m_main;
    QQmlExpression *m_mirroring = nullptr;
};

} // namespace vel
