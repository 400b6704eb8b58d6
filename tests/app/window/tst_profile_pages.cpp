// The profile pages and sheets on the real root window (Main.qml with the
// shell), every step a key sent to the window, in English and Persian: the
// switcher and PIN sheets' texts in the sheet's colour, Manage Profiles
// coming back on the profile left in the editor, its side margin beside the
// account page's, and a switcher closed during its profile lookup opening no
// PIN prompt afterwards (the lookup held by a server the test answers).

#include "core/network/api_client.h"
#include "core/network/active_profile.h"
#include "core/settings/settings_service.h"
#include "core/theme/theme.h"
#include "core/widgets/modals/app_modal_tokens.h"
#include "features/details/controllers/cover_palette.h"
#include "features/profiles/profile.h"
#include "features/profiles/profile_pin.h"
#include "features/profiles/profile_prompts.h"
#include "member_window_fixture.h"
#include "support/pending.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {

// Lists three profiles over HTTP; while `hold` is on, requests wait until the
// test answers them.
class HeldProfileServer : public QObject {
public:
    bool hold = false;

    bool start() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int waiting() const { return int(m_waiting.size()); }
    void answerWaiting() {
        for (const QPointer<QTcpSocket> &socket : std::exchange(m_waiting, {}))
            if (socket) answer(socket);
    }

private:
    void read(QTcpSocket *socket) {
        QByteArray &seen = m_seen[socket];
        seen += socket->readAll();
        if (!seen.contains("\r\n\r\n")) return;
        m_seen.remove(socket);
        if (hold) m_waiting.append(socket);
        else answer(socket);
    }
    static void answer(QTcpSocket *socket) {
        const QByteArray body = QByteArray(
            "{\"data\":["
            "{\"id\":\"p1\",\"name\":\"Sam\",\"avatar_index\":7,\"maturity_level\":\"adult\",\"is_kids\":false},"
            "{\"id\":\"p2\",\"name\":\"Ava\",\"avatar_index\":3,\"maturity_level\":\"adult\",\"is_kids\":false},"
            "{\"id\":\"p3\",\"name\":\"Kids\",\"avatar_index\":1,\"maturity_level\":\"kids\",\"is_kids\":true}]}");
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_seen;
    QList<QPointer<QTcpSocket>> m_waiting;
};

} // namespace

class TestProfilePages : public QObject, public MemberWindowFixture {
    Q_OBJECT

    static void languages() { WindowKeys::addLanguageRows(false); }

    // The contrast of a text against the sheet, its opacity (and its
    // parents' up to the sheet) blended in.
    static double contrastOnSheet(QQuickItem *text) {
        QColor color = text->property("color").value<QColor>();
        qreal alpha = color.alphaF();
        for (QQuickItem *p = text; p && p->objectName() != QLatin1String("app-sheet"); p = p->parentItem())
            alpha *= p->opacity();
        const QColor sheet = AppModalTokens::surface();
        const QColor seen = QColor::fromRgbF(float(color.redF() * alpha + sheet.redF() * (1 - alpha)),
                                             float(color.greenF() * alpha + sheet.greenF() * (1 - alpha)),
                                             float(color.blueF() * alpha + sheet.blueF() * (1 - alpha)));
        return contrastRatio(seen, sheet);
    }
    QString unreadable(const QString &name) const {
        QQuickItem *text = item(name);
        if (!text) return name + QStringLiteral(" is not shown");
        const double ratio = contrastOnSheet(text);
        return ratio >= 4.5 ? QString()
                            : QStringLiteral("%1 (%2) reads at %3:1 on the sheet")
                                  .arg(name, text->property("color").value<QColor>().name())
                                  .arg(ratio, 0, 'f', 2);
    }
    bool openSwitcher(const QString &language, QSize size) {
        return m_keys.start(language, size, QStringLiteral("/auth")) && tabToName("hub-switch-profile")
               && (key(Qt::Key_Return), true);
    }

private slots:
    void initTestCase() {
        QVERIFY2(openMemberWindow(false), "the app window did not open, show, take the keys and draw");
        QVERIFY(signIn());
    }
    void cleanupTestCase() { closeMemberWindow(); }
    void init() { m_guard->clear(); }
    void cleanup() {
        closePlayer();
        waitForOrThrow(clearProfileSwitchPin());
        activeProfileId().setValue(QStringLiteral("p1"));
        demoProfileRepository().reset();
        installRemoteProfileRepository(nullptr);
        demoSettings().setThemeMode(AppThemeMode::dark);
        settle();
        QVERIFY2(warningsReport().isEmpty(), qPrintable(warningsReport()));
    }

    // Under the light theme too the sheets stay dark, and their texts with
    // them: the switcher's title and names, and the PIN pad's message.
    void sheetTextsReadOnTheSheet_data() { WindowKeys::addLanguageRows(true); }
    void sheetTextsReadOnTheSheet() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        demoSettings().setThemeMode(AppThemeMode::light);
        QVERIFY(waitFor([] { return !appTheme().dark() && !appTheme().blending(); }));
        waitForOrThrow(setProfileSwitchPin(QStringLiteral("1234")));
        activeProfileId().setValue(QStringLiteral("p3"));
        QVERIFY2(openSwitcher(language, size), where());
        QVERIFY2(waitFor([this] { return focusedIn("profile-tile-p1"); }), where());
        // Drawn once the sheet has risen, for a person to look at.
        QVERIFY(m_keys.settle(20));
        m_keys.keepScreenshot(QStringLiteral("switcher-light"));
        QString fault = unreadable(QStringLiteral("profile-switcher-title"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        fault = unreadable(QStringLiteral("profile-tile-name"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return item(QStringLiteral("pin-keypad")) != nullptr; }), where());
        // Drawn once the sheet has risen, for a person to look at.
        QVERIFY(m_keys.settle(20));
        m_keys.keepScreenshot(QStringLiteral("pin-sheet-light"));
        fault = unreadable(QStringLiteral("pin-message"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Back from the editor Manage Profiles stands on the row that was
    // opened; when that profile was deleted, on the first row.
    void manageProfilesComesBackToTheRowLeft_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("landing");
        for (const char *language : {"en", "fa"}) {
            QTest::addRow("%s, saved", language) << language << "profile-save" << "profile-row-p2";
            QTest::addRow("%s, deleted", language) << language << "profile-delete-action" << "profile-row-p1";
        }
    }
    void manageProfilesComesBackToTheRowLeft() {
        QFETCH(QString, language);
        QFETCH(QString, action);
        QFETCH(QString, landing);
        QVERIFY(m_keys.start(language, QSize(1280, 800), QStringLiteral("/profiles")));
        QVERIFY2(waitFor([this] { return focusedIn("profile-list"); }), where());
        QVERIFY2(tabToName("profile-row-p2"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/profiles/p2/edit"); }), where());
        QVERIFY2(waitFor([this] { return item(QStringLiteral("profile-save")) != nullptr; }), where());
        QVERIFY2(tabToName(qPrintable(action)), where());
        key(Qt::Key_Return);
        if (action == QLatin1String("profile-delete-action")) {
            // The confirmation opens on Cancel; the next stop is Delete.
            QVERIFY2(waitFor([this] { return focusedIn("app-dialog"); }), where());
            QVERIFY(settle());
            key(Qt::Key_Tab);
            QVERIFY(settle());
            key(Qt::Key_Return);
        }
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/profiles"); }), where());
        QVERIFY2(waitFor([&] { return focusedIn(qPrintable(landing)) && showsFocus(focused()); }), where());
        m_keys.keepScreenshot(QStringLiteral("profiles-back-") + action);
    }

    // At 560 the rows stand 20 in from the page's sides, as the account
    // page's do, and the focused row's frame is drawn whole.
    void manageProfilesKeepsTheSideMargin_data() { WindowKeys::addLanguageRows(true); }
    void manageProfilesKeepsTheSideMargin() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(m_keys.start(language, size, QStringLiteral("/profiles")));
        QVERIFY2(waitFor([this] { return focusedIn("profile-list"); }), where());
        QVERIFY2(tabToName("profile-row-p1"), where());
        QVERIFY2(waitFor([this] { return showsFocus(focused()); }), where());
        QVERIFY(settle());
        QQuickItem *row = item(QStringLiteral("profile-row-p1"));
        QQuickItem *column = named(row, "capped-column");
        QVERIFY(row && column);
        const QRectF r = sceneRect(row);
        const QRectF c = sceneRect(column);
        QCOMPARE(r.left() - c.left(), 20.0);
        QCOMPARE(c.right() - r.right(), 20.0);
        auto *frame = row->findChild<QQuickItem *>(QStringLiteral("focusFrame"));
        QVERIFY(frame);
        const QRectF ring = sceneRect(frame);
        for (QQuickItem *p = frame->parentItem(); p; p = p->parentItem())
            if (p->clip()) QVERIFY2(sceneRect(p).contains(ring), qPrintable(p->objectName() + " cuts the frame"));
        QVERIFY(QRectF(0, 0, m_window->width(), m_window->height()).contains(ring));
        m_keys.keepScreenshot(QStringLiteral("profiles-margin"));
    }

    // Leaving the kids profile for an adult one needs the PIN, but the
    // switcher is closed while it looks the profiles up: once the answer
    // comes, no prompt opens and nothing switches. The switcher's spinner,
    // shown while its own list is held, is 24 across with a stroke of 2.
    void closedSwitcherOpensNoPrompt_data() { languages(); }
    void closedSwitcherOpensNoPrompt() {
        QFETCH(QString, language);
        HeldProfileServer server;
        QVERIFY(server.start());
        ApiClient client([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("token"); },
                         server.base(), [] {}, [] { return std::optional(QStringLiteral("u1")); },
                         [] { return activeProfileId().value(); });
        installRemoteProfileRepository(std::make_unique<RemoteProfileRepository>(client));
        const auto uninstall = qScopeGuard([] { installRemoteProfileRepository(nullptr); });
        waitForOrThrow(setProfileSwitchPin(QStringLiteral("1234")));
        activeProfileId().setValue(QStringLiteral("p3"));
        QSignalSpy prompts(&profilePrompts(), &ProfilePrompts::verifyRequested);

        QVERIFY(m_keys.start(language, QSize(1280, 800), QStringLiteral("/auth")));
        QVERIFY2(tabToName("hub-switch-profile"), where());
        server.hold = true;
        key(Qt::Key_Return);
        QQuickItem *spinner = nullptr;
        QVERIFY2(waitFor([&] { return (spinner = item(QStringLiteral("profile-switcher-spinner"))) != nullptr; }), where());
        QCOMPARE(spinner->width(), 24.0);
        QCOMPARE(spinner->height(), 24.0);
        QCOMPARE(spinner->property("strokeWidth").toReal(), 2.0);
        QVERIFY(waitFor([&] { return server.waiting() > 0; }));
        server.answerWaiting();
        QVERIFY2(waitFor([this] { return focusedIn("profile-tile-p1"); }), where());

        key(Qt::Key_Return);
        QVERIFY2(waitFor([&] { return server.waiting() > 0; }), "the switch never looked the profiles up");
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("profile-tiles")); }), where());
        // A listing of our own behind the switcher's: once it is answered,
        // the switcher's answer has been taken too.
        const auto probe = launch(appProfileRepository().list());
        QVERIFY(waitFor([&] {
            server.answerWaiting();
            return probe->done;
        }));
        QVERIFY(settle());
        QVERIFY2(prompts.isEmpty() && !item(QStringLiteral("pin-keypad")), "a PIN prompt opened for a closed switcher");
        QCOMPARE(activeProfileId().value(), QStringLiteral("p3"));
        QCOMPARE(appRouter().path(), QStringLiteral("/auth"));
    }

    // The "Watching as" page's spinner, shown while its list is held, is 28
    // across with a stroke of 2.
    void profilePageSpinnerIsThin() {
        HeldProfileServer server;
        QVERIFY(server.start());
        ApiClient client([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("token"); },
                         server.base(), [] {}, [] { return std::optional(QStringLiteral("u1")); },
                         [] { return activeProfileId().value(); });
        installRemoteProfileRepository(std::make_unique<RemoteProfileRepository>(client));
        const auto uninstall = qScopeGuard([] { installRemoteProfileRepository(nullptr); });
        server.hold = true;
        QVERIFY(m_keys.start(QStringLiteral("en"), QSize(1280, 800), QStringLiteral("/profile/p1")));
        QQuickItem *spinner = nullptr;
        QVERIFY(waitFor([&] { return (spinner = item(QStringLiteral("profile-page-spinner"))) != nullptr; }));
        QCOMPARE(spinner->width(), 28.0);
        QCOMPARE(spinner->property("strokeWidth").toReal(), 2.0);
        server.hold = false;
        server.answerWaiting();
        QVERIFY(waitFor([this] { return item(QStringLiteral("profile-page-found")) != nullptr; }));
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestProfilePages)
#include "tst_profile_pages.moc"
