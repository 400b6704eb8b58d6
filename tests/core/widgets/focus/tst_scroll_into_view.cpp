// Revealing an item scrolls its flickable with an animation that deletes
// itself when it ends; the next reveal on the same flickable must not reach
// for the one that is gone. Animation time is driven by hand so the first
// scroll has certainly ended, and been deleted, before the second starts.
#include "core/widgets/focus/section_focus.h"
#include "support/test_env.h"

#include <QAnimationDriver>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest/QtTest>

#include <memory>

namespace {

class ManualAnimationClock : public QAnimationDriver {
public:
    void step(qint64 ms) {
        m_elapsed += ms;
        advance();
    }
    qint64 elapsed() const override { return m_elapsed; }

private:
    qint64 m_elapsed = 0;
};

constexpr int kScrollMs = 100;

const QByteArray kScene = R"(
import QtQuick
Flickable {
    width: 200
    height: 100
    contentWidth: 2000
    contentHeight: 100
    Item { objectName: "near"; x: 600; width: 100; height: 100 }
    Item { objectName: "far"; x: 1400; width: 100; height: 100 }
}
)";

// A view not laid out yet: no height.
const QByteArray kUnlaidScene = R"(
import QtQuick
Flickable {
    width: 200
    height: 0
    contentWidth: 200
    contentHeight: 300
    Item { objectName: "row"; y: 100; width: 200; height: 90 }
}
)";

} // namespace

class TestScrollIntoView : public QObject {
    Q_OBJECT
private:
    ManualAnimationClock m_clock;

    // Runs animation time well past one scroll and lets whatever was
    // deleted later go.
    void finishScroll() {
        for (int i = 0; i < 2 * kScrollMs / 10; ++i) {
            QCoreApplication::processEvents();
            m_clock.step(10);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase() { m_clock.install(); }

    void aRevealAfterAFinishedScrollScrollsAgain() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *flickable = qobject_cast<QQuickItem *>(root.get());
        auto *near = root->findChild<QQuickItem *>(QStringLiteral("near"));
        auto *far = root->findChild<QQuickItem *>(QStringLiteral("far"));
        QVERIFY(flickable && near && far);

        vel::scrollIntoView(near, kScrollMs);
        finishScroll();
        QCOMPARE(flickable->property("contentX").toReal(), 550.0);

        vel::scrollIntoView(far, kScrollMs);
        finishScroll();
        QCOMPARE(flickable->property("contentX").toReal(), 1350.0);
    }

    // A view not laid out yet (no height) is left where it is: measured
    // against no height, a row's middle would be taken for the view's top.
    void aViewOfNoHeightIsNotScrolled() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(kUnlaidScene, QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *flickable = qobject_cast<QQuickItem *>(root.get());
        auto *row = root->findChild<QQuickItem *>(QStringLiteral("row"));
        QVERIFY(flickable && row);
        vel::scrollIntoView(row, kScrollMs);
        finishScroll();
        QCOMPARE(flickable->property("contentY").toReal(), 0.0);
    }
};

VEL_TEST_MAIN_GUI(TestScrollIntoView)
#include "tst_scroll_into_view.moc"
