#include "app/app_fonts.h"

#include <QCommandLineParser>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <clocale>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

int main(int argc, char *argv[]) {
    // The video item renders through mpv's OpenGL render API.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velnoria"));
    QGuiApplication::setOrganizationName(QStringLiteral("Velnoria"));
    QGuiApplication::setApplicationVersion(QStringLiteral(VEL_APP_VERSION));
    // libmpv parses numbers with the C locale and refuses to start otherwise.
    std::setlocale(LC_NUMERIC, "C");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Velnoria"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("location"), QStringLiteral("In-app location to open, such as /track/42"),
                                 QStringLiteral("[location]"));
    parser.process(app);
    const QString initialLocation = parser.positionalArguments().value(0, QStringLiteral("/"));

    const QString persianFamily = vel::loadAppFonts();
    if (QLocale::system().language() == QLocale::Persian) {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        if (!persianFamily.isEmpty()) QGuiApplication::setFont(QFont(persianFamily));
    }

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/"));
    engine.setInitialProperties({{QStringLiteral("initialLocation"), initialLocation}});
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Velnoria/app/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    return QGuiApplication::exec();
}
