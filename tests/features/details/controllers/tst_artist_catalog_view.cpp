// The artist page's "All releases" section while its first load fails and
// while the retry runs: the error and its Retry stay up, the button busy,
// until the answer comes; no spinner takes their place.

#include "core/l10n/app_language.h"
#include "features/details/artist/artist_detail_screen_state.h"
#include "fake_detail_repository.h"
#include "support/qml_warning_guard.h"
#include "support/test_env.h"

#include <QCoro/QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <memory>
#include <stdexcept>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;

namespace {

class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// Every catalogue page waits until the test opens the gate, then fails or
// answers as the test said.
class GatedRepository : public test::FakeDetailRepository {
public:
    Gate gate;
    bool fail = true;
    QCoro::Task<ArtistCatalogPage> fetchArtistCatalog(QString, int page, int pageSize, ArtistCatalogSort sort,
                                                      ArtistCatalogType type) override {
        co_await qCoro(&gate, &Gate::opened);
        if (fail) throw std::runtime_error("catalog");
        co_return pageArtistCatalog(artistCatalog, page, pageSize, sort, type);
    }
};

void turn() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

QQuickItem *find(QQuickItem *root, const char *name) { return root->findChild<QQuickItem *>(QString::fromLatin1(name)); }

} // namespace

class TestArtistCatalogView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { appLanguage().setCode(QStringLiteral("en")); }

    void retryKeepsTheErrorAndShowsTheButtonBusy() {
        test::QmlWarningGuard warnings;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(":/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Velnoria\nArtistCatalogSection { width: 800; artistId: \"ar9\" }",
                          QUrl(QStringLiteral("qrc:/tst_artist_catalog_view.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *section = qobject_cast<QQuickItem *>(object.get());

        GatedRepository repo;
        repo.artistCatalog = {MediaItem(QStringLiteral("sg1"), QStringLiteral("One"), {}, MediaKind::Song, 1)};
        ArtistCatalogController controller(QStringLiteral("ar9"), &repo);
        section->setProperty("catalog", QVariant::fromValue(&controller));
        controller.load();
        turn();

        QQuickItem *spinner = find(section, "artist-catalog-spinner");
        QQuickItem *message = find(section, "artist-catalog-message");
        QQuickItem *retry = find(section, "artist-catalog-retry");
        QVERIFY(spinner && message && retry);
        // The first load on its way: the spinner alone.
        QVERIFY(spinner->isVisible());
        QVERIFY(!message->isVisible());

        emit repo.gate.opened();
        turn();
        QVERIFY(controller.hasError());
        QVERIFY(!spinner->isVisible());
        QVERIFY(message->isVisible());
        QVERIFY(retry->isVisible());
        QVERIFY(!retry->property("loading").toBool());

        // Retry: the text and the button stay, the button busy.
        QMetaObject::invokeMethod(retry, "pressed");
        turn();
        QVERIFY(controller.loading());
        QVERIFY(!spinner->isVisible());
        QVERIFY(message->isVisible());
        QVERIFY(retry->isVisible());
        QVERIFY(retry->property("loading").toBool());

        // The answer: the grid takes the error's place.
        repo.fail = false;
        emit repo.gate.opened();
        turn();
        QVERIFY(!controller.hasError());
        QVERIFY(!message->isVisible());
        QVERIFY(!retry->isVisible());
        QVERIFY2(warnings.warnings().isEmpty(), qPrintable(warnings.report()));
    }
};

VEL_TEST_MAIN_GUI(TestArtistCatalogView)

#include "tst_artist_catalog_view.moc"
