/*
 * Shows one QML scene in a frameless window of a chosen size. Language, fonts, layout direction
 * and theme are set before the scene is created, so its bindings see them from the start. A scene
 * whose root is a Window is shown itself, while an Item is placed in a window made here. Bad
 * arguments end the program with 2, and a scene that cannot be shown with 1.
 */
#include "app/app_fonts.h"
#include "app/shell/app_routes.h"
#include "core/l10n/app_language.h"
#include "core/settings/settings_service.h"
#include "core/theme/theme.h"
#include "support/downloads_scene_rig.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <clocale>
#include <cstdio>

// Static QML plugins are linked in only when something refers to them, which these macros do.
Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

int main(int argc, char *argv[]) {
    // Qt needs the graphics API chosen before the first Quick window exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    vel::installAppRouteTable();
    QGuiApplication::setApplicationName(QStringLiteral("Velnoria"));
    // On Unix the application object adopts the environment's locale, so the C number format has
    // to be restored after it.
    std::setlocale(LC_NUMERIC, "C");

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("scene"), QStringLiteral("QML file to show"));
    QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size WxH"), QStringLiteral("size"),
                            QStringLiteral("1280x800"));
    parser.addOption(size);
    parser.process(app);
    if (parser.positionalArguments().size() != 1) parser.showHelp(2);

    // A missing or unreadable part becomes 0, so "1280" gives 1280x0 and is refused below, as is
    // "0x800".
    const QStringList wh = parser.value(size).split(QLatin1Char('x'));
    const QSize windowSize(wh.value(0).toInt(), wh.value(1).toInt());
    if (!windowSize.isValid() || windowSize.isEmpty()) {
        std::fprintf(stderr, "bad --size\n");
        return 2;
    }

    // The scene speaks the language of the environment (scripts/screenshot --lang).
    vel::appLanguage().setCode(QLocale::system().language() == QLocale::Persian ? QStringLiteral("fa")
                                                                                : QStringLiteral("en"));
    const QString persianFamily = vel::loadAppFonts();
    vel::appTheme().setPersianFontFamily(persianFamily);
    if (QLocale::system().language() == QLocale::Persian) {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        if (!persianFamily.isEmpty()) QGuiApplication::setFont(QFont(persianFamily));
    }

    // Scenes are looked at under both brightnesses (scripts/screenshot --theme).
    if (qEnvironmentVariable("VEL_SCENE_THEME") == QLatin1String("light"))
        vel::demoSettings().setThemeMode(vel::AppThemeMode::light);

    vel::test::registerDownloadsSceneRig();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/"));
    QQmlComponent component(&engine, QUrl::fromLocalFile(QFileInfo(parser.positionalArguments().first()).absoluteFilePath()));
    QObject *root = component.create();
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow *window = qobject_cast<QQuickWindow *>(root);
    // Stays empty when the scene brings its own Window; otherwise it keeps the made window alive
    // until exec returns.
    std::unique_ptr<QQuickWindow> owned;
    if (!window) {
        auto *item = qobject_cast<QQuickItem *>(root);
        if (!item) {
            std::fprintf(stderr, "the scene's root is neither a Window nor an Item\n");
            return 1;
        }
        owned = std::make_unique<QQuickWindow>();
        owned->setColor(Qt::black);
        item->setParentItem(owned->contentItem());
        item->setSize(windowSize);
        window = owned.get();
    }
    window->setFlags(window->flags() | Qt::FramelessWindowHint);
    window->setGeometry(QRect(QPoint(0, 0), windowSize));
    window->show();
    return QGuiApplication::exec();
}
