// The explore page end to end: its REST sources on the service emulator over
// real HTTP, driven by real keys from a Qt Quick test. The test reads the
// emulator's request log and can stop the emulator. The artwork test beside it
// loads the emulator's covers over the same HTTP.
#include "app/app_fonts.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/network/api_client.h"
#include "features/explore/search_facets_repository.h"
#include "features/explore/search_results_repository.h"
#include "features/explore/suggest_repository.h"
#include "support/emulator.h"
#include "support/test_env.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSslConfiguration>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

class EmulatorHook : public QObject {
    Q_OBJECT
public:
    vel::test::Emulator emulator;

    QByteArray send(const QString &path, const QByteArray &verb, const QByteArray &body = {}) {
        QNetworkRequest request{QUrl(emulator.apiBase() + path)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = m_nam.sendCustomRequest(request, verb, body);
        QCoro::waitFor(qCoro(reply).waitForFinished());
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }
    // Paths with their queries, oldest first.
    Q_INVOKABLE QStringList requests() {
        QStringList out;
        try {
            const vel::Json log = vel::Json::parse(send(QStringLiteral("/_test/home/requests"), "GET").toStdString());
            for (const vel::Json &entry : log.at("data"))
                out << QString::fromStdString(entry.at("path").get<std::string>());
        } catch (...) {
        }
        return out;
    }
    Q_INVOKABLE void forget() { send(QStringLiteral("/_test/home"), "DELETE"); }
    // The next `count` answers of `endpoint` are this page: `total` results, 20 shown.
    Q_INVOKABLE void armPage(const QString &endpoint, int total, int count) {
        vel::Json items = vel::Json::array();
        for (int i = 0; i < 20; ++i)
            items.push_back({{"id", "e2e" + std::to_string(i)}, {"content_type", "movie"},
                             {"title", "Film " + std::to_string(i)}, {"subtitle", "Drama"}});
        const vel::Json body = {{"items", items}, {"total", total}, {"page", 1}, {"page_size", 20}};
        const vel::Json script = {{"endpoint", endpoint.toStdString()}, {"status", 200}, {"count", count},
                                  {"body", vel::json::dump(body)}};
        send(QStringLiteral("/_test/home/answers"), "PUT", vel::json::dumpBytes(script));
    }
    Q_INVOKABLE void stop() { emulator.stop(); }
    Q_INVOKABLE QString coverUrl(const QString &id) const {
        return emulator.tlsBaseUrl() + QStringLiteral("/covers/") + id + QStringLiteral(".png?w=512");
    }
    Q_INVOKABLE void back() { vel::appHistory().back(); }
    Q_INVOKABLE void setLanguage(const QString &code) { vel::appLanguage().setCode(code); }

private:
    QNetworkAccessManager m_nam;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        vel::loadAppFonts();
        QString error;
        // Covers come over TLS, as the service sends them.
        vel::test::Emulator::Options options;
        options.tls = true;
        if (!m_hook.emulator.start(options, &error)) qFatal("emulator: %s", qPrintable(error));
        QSslConfiguration::setDefaultConfiguration(vel::test::emulatorSslConfiguration());
        m_client = std::make_unique<vel::ApiClient>(
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, m_hook.emulator.apiBase(),
            [] {}, [] { return std::optional<QString>(); }, [] { return QString(); });
        vel::installAppSearchResultsRepository(std::make_unique<vel::RemoteSearchResultsRepository>(*m_client));
        vel::installAppSearchFacetsRepository(std::make_unique<vel::RemoteSearchFacetsRepository>(*m_client));
        vel::installAppSuggestRepository(std::make_unique<vel::RemoteSuggestRepository>(*m_client));
        vel::appHistory().attach(&vel::appRouter());
    }
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(QStringLiteral(":/"));
        engine->rootContext()->setContextProperty(QStringLiteral("testEmulator"), &m_hook);
    }

private:
    EmulatorHook m_hook;
    std::unique_ptr<vel::ApiClient> m_client;
};

int main(int argc, char **argv) {
    vel::test::prepareEnvironment();
    vel::appLanguage().setCode(QStringLiteral("en"));
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "explore_e2e", VEL_QML_E2E_TEST_DIR, &setup);
}

#include "tst_explore_e2e_main.moc"

#if defined(__SANITIZE_ADDRESS__)
// Qt's software scene graph (the offscreen platform's) keeps the texture of a
// cover whose image goes after the window's last frame to the end, never
// deleted: the texture, the pixmap it copied and the decoded image, every
// block allocated by Qt (the image on Qt's image reader thread, the rest under
// QQuickImage::updatePaintNode) and held by nothing of ours (all reported as
// indirect, with no direct leak at all). The two frames are named for this
// test alone and need the full unwinder (the fast one stops at
// QImageData::create). An image leaked by our own code would still be
// reported through the object of ours that holds it.
extern "C" const char *__asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char *__lsan_default_suppressions() {
    return "leak:QQuickImage::updatePaintNode\n"
           "leak:QImageIOHandler::allocateImage\n";
}
#endif
