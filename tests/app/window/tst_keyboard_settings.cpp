// The settings page of a signed-in member by keys on the real root window
// (Main.qml with the shell), every step a key sent to the window: rows and the
// sidebar's account card show their whole ring, arrows keep to the list's
// geometry, the Telegram sheet gives the focus back to its button, the devices
// page opens with the focus in its body, the Telegram row follows a language
// switch at once, and the push switch stands off where it cannot work.
// English and Persian.

#include "app/app_fonts.h"
#include "core/focus/input_modality.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/network/api_client.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/focus/section_focus.h"
#include "core/widgets/modals/modal_controller.h"
#include "features/auth/auth_controller.h"
#include "features/devices/user_device.h"
#include "features/telegram/telegram_link.h"
#include "features/telegram/telegram_share_repository.h"
#include "features/settings/side_emulator.h"
#include "app_window_rig.h"
#include "support/emulator.h"
#include "support/qml_warning_guard.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QGlyphRun>
#include <QTextLayout>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {
// The focus frame of `item` once it has faded in, or null.
QQuickItem *shownFrame(QQuickItem *item) {
    QQuickItem *frame = item ? item->findChild<QQuickItem *>(QStringLiteral("focusFrame")) : nullptr;
    return frame && frame->isVisible() && frame->opacity() > 0.99 ? frame : nullptr;
}
// Nothing of `frame` is cut away by a clipping item above it.
bool uncut(QQuickItem *frame) {
    const QRectF rect = sceneRect(frame);
    for (QQuickItem *p = frame->parentItem(); p; p = p->parentItem())
        if (p->clip() && !sceneRect(p).adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect)) return false;
    return true;
}
QString rectText(const QRectF &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where a text item's line puts its characters, as the reader sees them: the
// item's text laid out in its font, in the direction the text itself gives
// (as a Text item lays it out).
class ShownLine {
public:
    explicit ShownLine(QQuickItem *text)
        : m_text(text ? text->property("text").toString() : QString()),
          m_layout(m_text, text ? text->property("font").value<QFont>() : QFont()) {
        m_layout.beginLayout();
        m_line = m_layout.createLine();
        m_layout.endLayout();
    }
    const QString &text() const { return m_text; }
    // The middle of the glyphs of the `length` characters from `from`.
    qreal x(qsizetype from, qsizetype length = 1) const {
        QRectF box;
        for (const QGlyphRun &run : m_line.glyphRuns(int(from), int(length))) box |= run.boundingRect();
        return box.center().x();
    }
    // Where `part` starts in the text, the directional marks and isolates
    // around and inside it not counted (they are not seen); -1 when absent.
    // The positions of its characters in the text go to `at`.
    bool find(const QString &part, QList<qsizetype> *at = nullptr) const {
        QString seen;
        QList<qsizetype> index;
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            const char16_t u = m_text[i].unicode();
            if (u == 0x200E || u == 0x200F || (u >= 0x2066 && u <= 0x2069)) continue;
            seen += m_text[i];
            index << i;
        }
        const qsizetype from = seen.indexOf(part);
        if (from < 0) return false;
        if (at) *at = index.mid(from, part.size());
        return true;
    }
    qreal x(const QString &part) const {
        QList<qsizetype> at;
        if (!find(part, &at)) return qQNaN();
        return x(at.first(), at.last() - at.first() + 1);
    }
    // The characters of `part` stand left to right, in the order typed.
    bool readsLeftToRight(const QString &part) const {
        QList<qsizetype> at;
        if (!find(part, &at)) return false;
        qreal last = -1e9;
        for (const qsizetype i : at) {
            if (m_text[i].isSpace()) continue;
            const qreal here = x(i);
            if (!(here > last)) return false;
            last = here;
        }
        return true;
    }

private:
    QString m_text;
    QTextLayout m_layout;
    QTextLine m_line;
};
} // namespace

class TestKeyboardSettings : public QObject, public KeyedWindowFixture {
    Q_OBJECT

    Emulator m_emulator;
    std::unique_ptr<ApiClient> m_member;
    TelegramLinkOpener m_opener;
    int m_opened = 0;

    bool start(const QString &language, QSize size, const QString &location) {
        return m_keys.start(language, size, location);
    }
    bool onRow(const char *key) const { return focused() && named(focused(), key) != nullptr; }
    bool modalsClosed() {
        return waitFor([this] { return !item(QStringLiteral("app-sheet")) && !item(QStringLiteral("app-dialog")); }) &&
               settle();
    }
    // The Telegram row has loaded its state and offers Connect.
    bool connectShown() {
        return waitFor([this] { return item(QStringLiteral("telegram-row-connect")) != nullptr; }) && settle();
    }
    // `item` shows its ring whole: not cut by any clipping item, and round
    // the item rather than along one of its edges.
    // Checked once the ring has faded in and the list has scrolled the row
    // into view, as a person sees it.
    void checkWholeRing(QQuickItem *framed) {
        QQuickItem *frame = nullptr;
        const auto whole = [&] {
            if (!(frame = shownFrame(framed))) return false;
            const QRectF ring = sceneRect(frame);
            const QRectF box = sceneRect(framed);
            return uncut(frame) && ring.width() >= box.width() - 8 && ring.height() >= box.height() - 8;
        };
        QVERIFY2(waitFor(whole), frame ? qPrintable(QStringLiteral("the ring %1 round %2 is cut or not round it")
                                                        .arg(rectText(sceneRect(frame)), rectText(sceneRect(framed))))
                                       : where());
    }
    // The language picked on the settings page by keys.
    void chooseLanguageByKeys(const QString &label) {
        QVERIFY2(tabToName("appearance-language"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focused() && focused()->objectName().startsWith("picker-option-"); }), where());
        QVERIFY(settle());
        QVERIFY2(m_keys.tabTo([&](QQuickItem *f) {
                     return f->objectName().startsWith(QLatin1String("picker-option-")) &&
                            f->property("title").toString() == label;
                 }),
                 where());
        key(Qt::Key_Return);
        QVERIFY(modalsClosed());
    }

private slots:
    void initTestCase() {
        loadAppFonts();
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        // The member's requests carry a bearer token, as a signed-in
        // session's do.
        m_member = std::make_unique<ApiClient>(
            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("keys-token"); },
            m_emulator.apiBase(), [] {}, [] { return std::optional<QString>(QStringLiteral("1")); },
            [] { return QString(); });
        installAppTelegramShareRepository(std::make_unique<RemoteTelegramShareRepository>(*m_member));
        installAppDeviceRepository(std::make_unique<RemoteDeviceRepository>(*m_member));
        // Telegram is never started from a test.
        m_opener = std::exchange(telegramLinkOpener(), [this](const QString &) {
            ++m_opened;
            return true;
        });
        static AuthSessionPort session(demoAuthController());
        chrome::installSessionPort(&session);
        QVERIFY2(openWindow(), "the app window did not open, show, take the keys and draw");
        QVERIFY(waitForOrThrow(demoAuthController().login(QStringLiteral("keys@example.com"), QStringLiteral("keys-pass-1"))));
    }

    void cleanupTestCase() {
        for (int i = 0; i < 5 && ModalController::instance().dismissTop(); ++i) {}
        if (demoAuthController().signedIn()) waitForOrThrow(demoAuthController().logout(false));
        closeWindow();
        chrome::installSessionPort(nullptr);
        installAppDeviceRepository(nullptr);
        installAppTelegramShareRepository(nullptr);
        telegramLinkOpener() = m_opener;
        appLanguage().setCode(QStringLiteral("en"));
    }

    void init() { m_guard->clear(); }
    void cleanup() {
        for (int i = 0; i < 5 && ModalController::instance().dismissTop(); ++i) {}
        settle();
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }

    // A focused settings row shows its ring on all four sides inside the
    // section's card, narrow and wide; so does the sidebar's account card.
    void ringsAreWhole_data() { WindowKeys::addLanguageRows(true); }
    void ringsAreWhole() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/settings")));
        // The first row last: Tab comes round to it at the top of the list.
        for (const char *row : {"appearance-language", "privacy-parental-pin", "misc-about", "appearance-theme"}) {
            QVERIFY2(tabToName(row), where());
            checkWholeRing(focused());
            m_keys.keepScreenshot(QStringLiteral("settings-ring-") + QLatin1String(row));
        }
        if (size.width() < 1000) return; // the sidebar is a tab bar there
        QVERIFY2(tabToName("account-card-open"), where());
        checkWholeRing(focused());
        m_keys.keepScreenshot(QStringLiteral("account-card-ring"));
    }

    // A switch's description is shown whole, narrow too: reached by keys, the
    // analytics row tells everything its switch covers, inside the row.
    void descriptionsAreWhole_data() { WindowKeys::addLanguageRows(true); }
    void descriptionsAreWhole() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/settings")));
        QVERIFY2(tabToName("privacy-share-analytics"), where());
        QQuickItem *row = named(focused(), "privacy-share-analytics");
        QVERIFY(row);
        auto *text = row->findChild<QQuickItem *>(QStringLiteral("settings-row-subtitle"));
        QVERIFY(text && text->isVisible());
        QVERIFY(settle());
        // Every line the text takes at its width is shown.
        QTextLayout whole(text->property("text").toString(), text->property("font").value<QFont>());
        QTextOption wrapping;
        wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        whole.setTextOption(wrapping);
        int lines = 0;
        whole.beginLayout();
        for (QTextLine line = whole.createLine(); line.isValid(); line = whole.createLine(), ++lines)
            line.setLineWidth(text->width());
        whole.endLayout();
        QVERIFY2(!text->property("truncated").toBool() && text->property("lineCount").toInt() == lines,
                 qPrintable(QStringLiteral("%1 of %2 lines shown").arg(text->property("lineCount").toInt()).arg(lines)));
        QVERIFY2(sceneRect(row).adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(text)),
                 qPrintable(rectText(sceneRect(text)) + QStringLiteral(" outside ") + rectText(sceneRect(row))));
        m_keys.keepScreenshot(QStringLiteral("settings-analytics-description"));
    }

    // Up from the first account row reaches the Telegram row's button just
    // above it; the arrow toward a row's end keeps to that row instead of
    // jumping to a button blocks further down.
    void arrowsFollowTheList_data() { WindowKeys::addLanguageRows(false); }
    void arrowsFollowTheList() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/settings")));
        QVERIFY(connectShown());
        QVERIFY2(tabToName("account-privacy-policy"), where());
        key(Qt::Key_Up);
        QVERIFY(settle());
        QVERIFY2(focused() && focused()->objectName() == QLatin1String("telegram-row-connect"), where());
        key(Qt::Key_Down);
        QVERIFY(settle());
        QVERIFY2(onRow("account-privacy-policy"), where());

        QVERIFY2(tabToName("appearance-language"), where());
        QQuickItem *row = focused();
        const int towardEnd = WindowKeys::rtl() ? Qt::Key_Left : Qt::Key_Right;
        key(towardEnd);
        QVERIFY(settle());
        QVERIFY2(!named(focused(), "telegram-connection"), where());
        QVERIFY2(focused() == row, where());
    }

    // The arrow toward a row's start, where nothing else stands in its line
    // (Telegram's Connect, the language row): the focus keeps to the list,
    // or wide goes on to the sidebar beside it; never up to the page's back
    // button.
    void sidewaysStaysOffTheBackButton_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("stop");
        for (const char *language : {"en", "fa"})
            for (const QSize size : {QSize(1280, 800), QSize(560, 800)})
                for (const char *stop : {"telegram-row-connect", "appearance-language"})
                    QTest::addRow("%s, %d, %s", language, size.width(), stop)
                        << QString::fromLatin1(language) << size << QString::fromLatin1(stop);
    }
    void sidewaysStaysOffTheBackButton() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, stop);
        QVERIFY(start(language, size, QStringLiteral("/settings")));
        QVERIFY(connectShown());
        QVERIFY2(tabToName(qPrintable(stop)), where());
        QQuickItem *from = focused();
        // The list has scrolled the row wholly into sight.
        QQuickItem *scroll = item(QStringLiteral("settings-scroll"));
        QVERIFY(scroll);
        QVERIFY2(waitFor([&] { return sceneRect(scroll).contains(sceneRect(from)); }), where());
        key(WindowKeys::rtl() ? Qt::Key_Right : Qt::Key_Left);
        QVERIFY(settle());
        if (size.width() < 600) QVERIFY2(focused() == from, where());
        else QVERIFY2(waitFor([this] { return focusedIn("nav-sidebar"); }), where());
    }

    // Escape on the Telegram sheet gives the focus back to Connect, which
    // shows it, after the row has looked the link up again.
    void telegramSheetGivesFocusBack_data() { WindowKeys::addLanguageRows(false); }
    void telegramSheetGivesFocusBack() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/settings")));
        QVERIFY(connectShown());
        QVERIFY2(tabToName("telegram-row-connect"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        QVERIFY2(waitFor([this] { return item(QStringLiteral("telegram-connect-code")) != nullptr; }), where());
        QVERIFY(settle());
        key(Qt::Key_Escape);
        QVERIFY(modalsClosed());
        QVERIFY2(waitFor([this] {
                     QQuickItem *f = focused();
                     return f && f->objectName() == QLatin1String("telegram-row-connect") && showsFocus(f);
                 }),
                 where());
        m_keys.keepScreenshot(QStringLiteral("telegram-focus-back"));
    }

    // The command and the bot's name in the Telegram sheet's hint read as
    // they must be typed, "/link" and "@" in front, also inside the Persian
    // sentence, which stands around them in its own order.
    void telegramHintReadsAsTyped_data() { WindowKeys::addLanguageRows(false); }
    void telegramHintReadsAsTyped() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/settings")));
        QVERIFY(connectShown());
        QVERIFY2(tabToName("telegram-row-connect"), where());
        key(Qt::Key_Return);
        QQuickItem *code = nullptr;
        QVERIFY2(waitFor([&] { return (code = item(QStringLiteral("telegram-connect-code"))) != nullptr; }), where());
        QQuickItem *hint = item(QStringLiteral("telegram-connect-hint"));
        QVERIFY(hint);
        const ShownLine line(hint);
        const QString command = QStringLiteral("/link ") + code->property("text").toString();
        QVERIFY2(line.readsLeftToRight(command), qPrintable(line.text()));
        QVERIFY2(line.readsLeftToRight(QStringLiteral("@velnoria_bot")), qPrintable(line.text()));
        if (WindowKeys::rtl()) {
            // "... تلگرام /link CODE را ..." read from the right.
            QVERIFY2(line.x(QString::fromUtf8("تلگرام")) > line.x(command), qPrintable(line.text()));
            QVERIFY2(line.x(command) > line.x(QStringLiteral(" ") + QString::fromUtf8("را برای")), qPrintable(line.text()));
        }
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        QVERIFY(settle());
        m_keys.keepScreenshot(QStringLiteral("telegram-hint"));
    }

    // The devices page puts the focus on its list's first stop.
    void devicesOpenWithFocusInTheBody_data() { WindowKeys::addLanguageRows(false); }
    void devicesOpenWithFocusInTheBody() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/devices")));
        QVERIFY2(waitFor([this] { return focusedIn("devices-list") && showsFocus(focused()); }), where());
        m_keys.keepScreenshot(QStringLiteral("devices-focus"));

        // A device's line reads in the interface's direction, part after
        // part and word after word (in Persian the day beside its month,
        // the date before the time), the platform and the address each
        // left to right.
        const ShownLine line(item(QStringLiteral("device-subtitle-1")));
        QStringList words = line.text().split(QRegularExpression(QStringLiteral("[\\s\\x{2066}-\\x{2069}\\x{200e}\\x{200f}]+")),
                                              Qt::SkipEmptyParts);
        words.removeAll(QStringLiteral("•"));
        QVERIFY2(words.size() >= 5 && words[0] == QLatin1String("linux"), qPrintable(line.text()));
        for (qsizetype i = 1; i < words.size(); ++i) {
            const qreal before = line.x(words[i - 1]);
            const qreal here = line.x(words[i]);
            QVERIFY2(WindowKeys::rtl() ? here < before : here > before,
                     qPrintable(QStringLiteral("%1 before %2 in %3").arg(words[i - 1], words[i], line.text())));
        }
        QVERIFY2(line.readsLeftToRight(QStringLiteral("linux")), qPrintable(line.text()));
        QVERIFY2(line.readsLeftToRight(QStringLiteral("127.0.0.1")), qPrintable(line.text()));
    }

    // The language switched on the settings page: the Telegram row speaks the
    // new one at once.
    void telegramRowFollowsTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("notConnected");
        QTest::newRow("English to Persian") << "en" << QStringLiteral("فارسی") << QStringLiteral("متصل نیست");
        QTest::newRow("Persian to English") << "fa" << QStringLiteral("English") << QStringLiteral("Not connected");
    }
    void telegramRowFollowsTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, other);
        QFETCH(QString, notConnected);
        QVERIFY(start(language, QSize(1280, 800), QStringLiteral("/settings")));
        QVERIFY(connectShown());
        chooseLanguageByKeys(other);
        QVERIFY(appLanguage().code() != language);
        QQuickItem *status = item(QStringLiteral("telegram-row-status"));
        QVERIFY(status);
        QCOMPARE(status->property("text").toString(), notConnected);
    }

    // A linked chat's row tells since when, in the language's calendar and
    // digits: Jalali in Persian, as every other date of the app.
    void telegramLinkedSinceInTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("since");
        QTest::newRow("English") << "en" << QStringLiteral("Since \u2068Mar 20, 2024\u2069");
        QTest::newRow("Persian") << "fa" << QString::fromUtf8("از \u2068۱ فروردین ۱۴۰۳\u2069");
    }
    void telegramLinkedSinceInTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, since);
        SideHooks hooks(m_emulator);
        const auto restore = qScopeGuard([&hooks] { hooks.reset(); });
        // Midday UTC: the same day in the machine's own time zone.
        hooks.answer(QStringLiteral("/telegram/link"), 200,
                     QByteArray("{\"linked\":true,\"username\":\"sara\",\"linked_at\":\"2024-03-20T12:00:00Z\"}"),
                     "INTERNAL_ERROR", 0, 10);
        // The settings page built anew, its row asking for the status now.
        appRouter().go(QStringLiteral("/"));
        QVERIFY(settle());
        QVERIFY(start(language, QSize(1280, 800), QStringLiteral("/settings")));
        QQuickItem *line = nullptr;
        QVERIFY2(waitFor([&] { return (line = item(QStringLiteral("telegram-row-since"))) != nullptr; }), where());
        QCOMPARE(line->property("text").toString(), since);
        QVERIFY(settle());
        // The row brought into view by keys, to be looked at.
        QVERIFY2(tabToName("telegram-row-disconnect"), where());
        QVERIFY(settle());
        m_keys.keepScreenshot(QStringLiteral("telegram-linked-since"));
    }

    // Push notifications cannot work here: the switch stands off and takes
    // nothing, whatever the stored flag says, and the row is no stop.
    void pushSwitchOffWhereUnavailable_data() { WindowKeys::addLanguageRows(false); }
    void pushSwitchOffWhereUnavailable() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/settings")));
        QQuickItem *row = nullptr;
        QVERIFY(waitFor([&] { return (row = item(QStringLiteral("notifications-push"))) != nullptr; }));
        QVERIFY(row->property("checked").toBool()); // stored on, as by default
        QQuickItem *toggle = row->findChild<QQuickItem *>(QStringLiteral("settings-switch"));
        QVERIFY(toggle);
        QVERIFY(!toggle->property("checked").toBool());
        QVERIFY(!toggle->isEnabled());
        QCOMPARE(toggle->opacity(), 0.5);
        QVERIFY(!row->activeFocusOnTab());
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestKeyboardSettings)
#include "tst_keyboard_settings.moc"
