#pragma once
// Opens the app's real root window at a location, with no start-up gate, and
// waits until it is shown and active: keys then reach it as a person's do.
// WindowKeys types into that window and tells where focus went.

#include "core/focus/input_modality.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/widgets/focus/section_focus.h"
#include "support/qml_warning_guard.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include <clocale>
#include <functional>
#include <memory>

namespace vel::test {

inline QQuickWindow *showAppWindow(QQmlApplicationEngine &engine, const QString &location, QSize size = {}) {
    engine.addImportPath(QStringLiteral(":/"));
    // The router holds the first location before the window is built, as
    // the process entry has it.
    appRouter().go(location);
    if (size.isValid())
        engine.setInitialProperties({{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}});
    engine.load(QUrl(QStringLiteral("qrc:/Velnoria/app/Main.qml")));
    if (engine.rootObjects().isEmpty()) return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window || !QTest::qWaitForWindowExposed(window)) return nullptr;
    window->requestActivate();
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
}

// Waits until `window` has drawn `frames` more frames. The window tells of a
// frame from its render thread: the count is taken on this thread through a
// queued call, never by a signal spy the render thread would write into while
// this thread reads or destroys it.
inline bool waitForFrames(QQuickWindow *window, int frames, int limitMs = kRealWaitMs) {
    for (int i = 0; i < frames; ++i) {
        int swapped = 0;
        QObject receiver;
        QObject::connect(window, &QQuickWindow::frameSwapped, &receiver, [&swapped] { ++swapped; },
                         Qt::QueuedConnection);
        window->update();
        if (!QTest::qWaitFor([&swapped] { return swapped > 0; }, limitMs)) return false;
    }
    QCoreApplication::processEvents();
    return true;
}

// Where `item` lies in the window.
inline QRectF sceneRect(const QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The nearest item at or above `item` that `match` accepts.
inline QQuickItem *ancestor(QQuickItem *item, const std::function<bool(QQuickItem *)> &match) {
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (match(p)) return p;
    return nullptr;
}
inline QQuickItem *named(QQuickItem *item, const char *objectName) {
    return ancestor(item, [&](QQuickItem *p) { return p->objectName() == QLatin1String(objectName); });
}

// The first visible item below `root` (itself included) named `name`.
inline QQuickItem *findShown(QQuickItem *root, const QString &name) {
    if (!root) return nullptr;
    if (root->objectName() == name && root->isVisible()) return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *hit = findShown(child, name)) return hit;
    return nullptr;
}

// The first text, control or video below `root` that `band` (a rectangle of
// the window) overlaps, described for a failure message; empty when none is.
// What lies inside `except` (the band's own item) does not count.
inline QString overlappedBy(QQuickItem *root, const QRectF &band, const QQuickItem *except) {
    if (!root || root == except || !root->isVisible() || root->opacity() <= 0) return {};
    const bool text = (root->inherits("QQuickText") || root->inherits("QQuickTextInput") ||
                       root->inherits("QQuickTextEdit")) && !root->property("text").toString().isEmpty();
    const bool counts = text || root->activeFocusOnTab() || root->objectName() == QLatin1String("video-view");
    if (counts && root->width() > 0 && root->height() > 0 && sceneRect(root).intersects(band)) {
        const QRectF r = sceneRect(root);
        return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
            .arg(root->objectName().isEmpty() ? QString::fromLatin1(root->metaObject()->className()) : root->objectName(),
                 text ? root->property("text").toString() : QString())
            .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        if (QString hit = overlappedBy(child, band, except); !hit.isEmpty()) return hit;
    return {};
}

// The item holding focus shows it: its highlight, or the ring of a kit button.
inline bool showsFocus(QQuickItem *f) {
    if (!f || !f->hasActiveFocus()) return false;
    // A text field shows its caret and its focused border.
    if (f->inherits("QQuickTextInput")) return true;
    for (const char *flag : {"focusHighlight", "highlight"}) {
        const QVariant v = f->property(flag);
        if (v.isValid()) return v.toBool();
    }
    return false;
}

// The cell of a rail that holds a focused card, or null off a rail.
inline SectionItemMarker *railCell(QQuickItem *item) {
    if (!item || !named(item, "railList")) return nullptr;
    return SectionItemMarker::markerOf(item);
}

class WindowKeys {
public:
    // More Tab presses than any page here has stops before the one looked for.
    static constexpr int kMaxTabs = 80;

    explicit WindowKeys(QQuickWindow *window = nullptr) : m_window(window) {}
    void setWindow(QQuickWindow *window) { m_window = window; }

    QQuickItem *focused() const { return m_window->activeFocusItem(); }

    // The location and the focused item with its ancestors, for failure messages.
    QString where() const {
        QString path;
        for (QQuickItem *p = focused(); p; p = p->parentItem()) {
            const QString name = p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                           : p->objectName();
            path += (path.isEmpty() ? QString() : QStringLiteral(" < ")) + name;
            if (path.size() > 300) break;
        }
        return QStringLiteral("location %1, focus on %2").arg(appRouter().location(), path.isEmpty() ? "nothing" : path);
    }

    // where() for a failure message; valid until the next call.
    const char *whereText() const {
        m_whereText = where().toUtf8();
        return m_whereText.constData();
    }

    // With VEL_JOURNEY_SHOTS set, the window is saved there as
    // NAME-LANGUAGE-WIDTH.png, to be looked at.
    void keepScreenshot(const QString &name) const {
        const QString dir = qEnvironmentVariable("VEL_JOURNEY_SHOTS");
        if (dir.isEmpty()) return;
        m_window->grabWindow().save(QStringLiteral("%1/%2-%3-%4.png")
                                        .arg(dir, name, appLanguage().code(), QString::number(m_window->width())));
    }

    // A few frames drawn: what the last key or location started is built.
    bool settle(int frames = 3) { return waitForFrames(m_window, frames); }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_window, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }

    // Presses `key` (Tab unless told) until `reached` holds for the focused item.
    bool pressUntil(const std::function<bool(QQuickItem *)> &reached, int key = Qt::Key_Tab,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        for (int i = 0; i < kMaxTabs; ++i) {
            if (focused() && reached(focused())) return true;
            this->key(key, modifiers);
            settle();
        }
        return focused() && reached(focused());
    }
    bool tabTo(const std::function<bool(QQuickItem *)> &reached) { return pressUntil(reached); }

    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, kRealWaitMs); }

    // The language and the window size of a case, on a page built anew (by
    // way of another page, so nothing of the previous case's page is kept).
    bool start(const QString &language, QSize size, const QString &location, int settles = 1) {
        appLanguage().setCode(language);
        m_window->resize(size);
        appRouter().go(QStringLiteral("/settings"));
        if (!settle()) return false;
        appRouter().go(location);
        for (int i = 0; i < settles; ++i)
            if (!settle()) return false;
        return true;
    }
    static bool rtl() { return appLanguage().code() == QLatin1String("fa"); }

    // The data rows of a case run in both languages, wide, and narrow too
    // when asked.
    static void addLanguageRows(bool narrowToo) {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("English, wide") << "en" << QSize(1280, 800);
        QTest::newRow("Persian, wide") << "fa" << QSize(1280, 800);
        if (!narrowToo) return;
        QTest::newRow("English, narrow") << "en" << QSize(560, 800);
        QTest::newRow("Persian, narrow") << "fa" << QSize(560, 800);
    }

private:
    QQuickWindow *m_window = nullptr;
    mutable QByteArray m_whereText;
};

// The app's window for a whole test case: history follows the router, a QML
// warning fails the test, and the window is shown at `location` (of its own
// size unless given) and drawn once with `keys` typing into it. Null when it
// did not open or never drew.
inline QQuickWindow *openKeyedAppWindow(std::unique_ptr<QmlWarningGuard> &guard,
                                        std::unique_ptr<QQmlApplicationEngine> &engine, WindowKeys &keys,
                                        const QString &location = QStringLiteral("/"), QSize size = {}) {
    appHistory().attach(&appRouter());
    guard = std::make_unique<QmlWarningGuard>();
    engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow *window = showAppWindow(*engine, location, size);
    if (!window) return nullptr;
    keys.setWindow(window);
    return keys.settle() ? window : nullptr;
}
inline void closeKeyedAppWindow(std::unique_ptr<QmlWarningGuard> &guard, std::unique_ptr<QQmlApplicationEngine> &engine) {
    engine.reset();
    guard.reset();
    appHistory().attach(nullptr);
}


// What a keyboard test of the app's window keeps (the window, the keys typed
// into it, the QML warning guard) and short ways to ask where focus went.
class KeyedWindowFixture {
protected:
    std::unique_ptr<QmlWarningGuard> m_guard;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    WindowKeys m_keys;

    bool openWindow() {
        m_window = openKeyedAppWindow(m_guard, m_engine, m_keys);
        return m_window != nullptr;
    }
    void closeWindow() { closeKeyedAppWindow(m_guard, m_engine); }

    QQuickItem *focused() const { return m_keys.focused(); }
    const char *where() const { return m_keys.whereText(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { m_keys.key(key, modifiers); }
    bool settle() { return m_keys.settle(); }
    bool waitFor(const std::function<bool()> &condition) { return m_keys.waitFor(condition); }
    QQuickItem *item(const QString &name) const { return findShown(m_window->contentItem(), name); }
    bool focusedIn(const char *name) const { return focused() && named(focused(), name) != nullptr; }
    bool tabToName(const char *name) {
        return m_keys.tabTo([name](QQuickItem *f) { return named(f, name) != nullptr; });
    }
    // Typed the way a person types: one key at a time.
    void type(const QString &text) {
        for (const QChar c : text) QTest::keyClick(m_window, c.toLatin1());
        QCoreApplication::processEvents();
    }
};

} // namespace vel::test

// The main of a keyboard test of the app's window: the scene graph on
// OpenGL (the video item needs it), numbers read the way libmpv reads them,
// keyboard use tracked from the first key, English to start with.
#define VEL_KEYED_WINDOW_TEST_MAIN(TestClass)                      \
    int main(int argc, char **argv) {                              \
        vel::test::prepareEnvironment();                           \
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL); \
        QGuiApplication app(argc, argv);                           \
        app.setApplicationName(QStringLiteral("Velnoria"));        \
        std::setlocale(LC_NUMERIC, "C");                           \
        vel::InputModality::instance();                            \
        vel::appLanguage().setCode(QStringLiteral("en"));          \
        TestClass tc;                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                 \
        return QTest::qExec(&tc, argc, argv);                      \
    }
