// The pages of page units in the app's own window: from going to a location
// to the first frame that shows its page, the first time the page is opened
// in the process (its unit not loaded yet) against opening it again. Uses
// only the router and the window, so the same program measures a tree where
// these pages are built with the app's view. Run under Xvfb with OpenGL:
//   xvfb-run -a -s "-screen 0 1280x800x24 +extension GLX" bench_unit_pages
#include "app/app_fonts.h"
#include "app/shell/app_routes.h"
#include "core/navigation/router.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

namespace {
// A QML object of the page's type (or of a type built on it).
bool isPage(const QObject *object, const QByteArray &type) {
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass())
        if (QByteArray(meta->className()).startsWith(type + "_QMLTYPE")) return true;
    return false;
}
QQuickItem *shownPage(QQuickItem *root, const QByteArray &type) {
    if (!root || !root->isVisible()) return nullptr;
    if (isPage(root, type)) return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *hit = shownPage(child, type)) return hit;
    return nullptr;
}

// Milliseconds from going to `location` to the first frame swapped once its
// page exists; -1 when it never shows.
double openPage(QQuickWindow &window, const QString &location, const QByteArray &type) {
    struct Marks {
        std::atomic<bool> pageThere{false};
        std::atomic<qint64> swappedAt{-1};
    };
    auto marks = std::make_shared<Marks>();
    QElapsedTimer clock;
    // The page's existence is checked on this thread before each frame is
    // synchronised; the swap that follows is taken where it happens.
    auto sync = QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&, marks] {
        if (!marks->pageThere && shownPage(window.contentItem(), type)) marks->pageThere = true;
    }, Qt::DirectConnection);
    auto swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [marks, &clock] {
        qint64 none = -1;
        if (marks->pageThere) marks->swappedAt.compare_exchange_strong(none, clock.nsecsElapsed());
    }, Qt::DirectConnection);
    clock.start();
    vel::appRouter().go(location);
    window.update();
    const bool shown = QTest::qWaitFor([&] {
        window.update();
        return marks->swappedAt.load() >= 0;
    }, 10000);
    QObject::disconnect(sync);
    QObject::disconnect(swapped);
    return shown ? marks->swappedAt.load() / 1e6 : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    vel::installAppRouteTable();
    std::setlocale(LC_NUMERIC, "C");
    vel::loadAppFonts();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/"));
    vel::appRouter().go(QStringLiteral("/login"));
    engine.load(QUrl(QStringLiteral("qrc:/Velnoria/app/Main.qml")));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window || !QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "the app window was never shown\n");
        return 1;
    }
    // The start settles (the sign-in page, the shell) before anything is timed.
    QTest::qWait(500);

    // Pages that open as they are without a service behind them.
    const std::vector<std::pair<QString, QByteArray>> pages{
        {QStringLiteral("/settings"), "SettingsScreen"},
        {QStringLiteral("/devices"), "DevicesScreen"},
        {QStringLiteral("/releases"), "ReleasesScreen"},
        {QStringLiteral("/downloads"), "DownloadsScreen"},
        {QStringLiteral("/register"), "RegisterScreen"},
        {QStringLiteral("/forgot-password"), "ForgotPasswordScreen"},
        {QStringLiteral("/reset-password"), "ResetPasswordScreen"},
        {QStringLiteral("/profiles"), "ProfileManagementScreen"},
        {QStringLiteral("/explore/rail/new"), "ExploreRailScreen"},
        {QStringLiteral("/library/likes"), "LibrarySectionScreen"},
        {QStringLiteral("/library/playlist/7"), "PlaylistDetailScreen"},
    };
    std::vector<double> first, again;
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &[location, type] : pages) {
            // From a page of the app's view, never from another of these.
            vel::appRouter().go(QStringLiteral("/login"));
            QTest::qWait(100);
            const double ms = openPage(*window, location, type);
            std::printf("%-22s %s %.1f ms\n", qPrintable(location), pass == 0 ? "first " : "again ", ms);
            (pass == 0 ? first : again).push_back(ms);
            QTest::qWait(100);
        }
    }
    const double f = median(first), a = median(again);
    std::printf("unit pages first frame: %.1f ms, opened again: %.1f ms, ratio %.2f\n", f, a, a > 0 ? f / a : -1);
    return 0;
}
