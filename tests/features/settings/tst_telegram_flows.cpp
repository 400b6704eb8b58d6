// Linking a Telegram chat and sending songs, on fake time over a scripted
// source: minting, polling, expiry, stale answers, and every send outcome.

#include "core/l10n/app_language.h"
#include "core/platform/clipboard_port.h"
#include "core/navigation/router.h"
#include "features/auth/auth_support.h"
#include "features/telegram/telegram_link.h"
#include "features/telegram/telegram_send.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"

#include <QScopeGuard>
#include <QtTest/QtTest>

#include <climits>
#include <deque>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// Every answer takes the fake time it is told to.
class ScriptedTelegram final : public TelegramShareRepository {
public:
    explicit ScriptedTelegram(FakeScheduler &scheduler) : m_scheduler(scheduler) {}
    // Zero skips the co_await altogether, so createLinkCode finishes inside launch() and a test
    // can check the Waiting phase without advancing time.
    Millis mintDelay{0};
    std::optional<TelegramShareFailure> mintFailure;
    // An absolute time copied into each minted code. Fake time moves on between tests, so it is
    // set from m_clock.now() and has to be renewed before a second mint.
    QDateTime expiresAt;
    int minted = 0;
    std::deque<Millis> statusDelays; // per call; 0 when empty
    // Read after the wait, not when the call begins, so a test can change the answer of a poll
    // that is already running. It wins over linked.
    std::optional<TelegramShareFailure> statusFailure;
    bool linked = false;
    std::optional<QDateTime> linkedAt;
    int statusCalls = 0;
    // Answers in the order sendDirect finishes. Each call that gets that far takes one entry
    // without looking whether there is one, so queue at least as many as the flow will ask for.
    std::deque<std::variant<TelegramSendResult, TelegramShareFailure>> sends;
    QStringList sentIds;

    QCoro::Task<TelegramLinkCode> createLinkCode() override {
        ++minted;
        // The number is fixed before the delay, so codes are C1, C2 and so on in the order of the
        // calls, even if the answers come back in another order.
        const QString code = QStringLiteral("C%1").arg(minted);
        if (mintDelay.count()) co_await delay(m_scheduler, mintDelay);
        if (mintFailure) throw TelegramShareException(*mintFailure);
        co_return TelegramLinkCode{code, QStringLiteral("tg://resolve?domain=bot&start=") + code, expiresAt, QStringLiteral("bot")};
    }
    QCoro::Task<TelegramLinkStatus> linkStatus() override {
        ++statusCalls;
        Millis wait{0};
        if (!statusDelays.empty()) {
            // Delays are used up call by call: {5s, 1s} lets the second call answer before the
            // first, and a third would answer at once.
            wait = statusDelays.front();
            statusDelays.pop_front();
        }
        if (wait.count()) co_await delay(m_scheduler, wait);
        if (statusFailure) throw TelegramShareException(*statusFailure);
        TelegramLinkStatus s;
        s.linked = linked;
        s.linkedAt = linkedAt;
        co_return s;
    }
    // The 10 ms leave a gap in which a disconnect is visibly under way. It leaves linked as it is,
    // so a test sets that flag itself.
    QCoro::Task<> unlink() override { co_await delay(m_scheduler, 10ms); }
    QCoro::Task<TelegramSendResult> sendDirect(QString mediaId) override {
        // Noted before the wait, so a refused send is listed too, and an empty list proves the
        // repository was not asked.
        sentIds << mediaId;
        co_await delay(m_scheduler, 10ms);
        // A copy rather than a reference, because pop_front destroys the entry that the next lines
        // still read.
        auto next = sends.front();
        sends.pop_front();
        if (auto *failure = std::get_if<TelegramShareFailure>(&next)) throw TelegramShareException(*failure);
        co_return std::get<TelegramSendResult>(next);
    }

private:
    FakeScheduler &m_scheduler;
};

// Refuses any timer longer than a QTimer can hold.
class CheckedScheduler final : public Scheduler {
public:
    explicit CheckedScheduler(FakeScheduler &inner) : m_inner(inner) {}
    TimerHandle singleShot(Millis d, std::function<void()> cb) override {
        // The duration is only recorded here and passed on unchanged; the test compares longest
        // with INT_MAX afterwards.
        longest = std::max(longest, d);
        return m_inner.singleShot(d, std::move(cb));
    }
    TimerHandle periodic(Millis d, std::function<void()> cb) override {
        longest = std::max(longest, d);
        return m_inner.periodic(d, std::move(cb));
    }
    Millis longest{0};

private:
    FakeScheduler &m_inner;
};

// Only the id varies between tests. It is what the fake records, and two songs built with the same
// id count as the same song for sends in flight.
MediaItem song(const QString &id) { return MediaItem(id, QStringLiteral("Song"), QString(), MediaKind::Song, 1); }

} // namespace

class TestTelegramFlows : public QObject {
    Q_OBJECT
    FakeClock m_clock;
    // Holds a reference to m_clock, so it must stay declared after it. Both live as long as the
    // test object: fake time and leftover timers carry over from one test to the next.
    FakeScheduler m_scheduler{m_clock};
    QStringList m_opened;

private slots:
    // QtTest runs this before every test function and again for every data row. It resets the
    // global hooks but not the clock or the scheduler.
    void init() {
        m_opened.clear();
        telegramLinkOpener() = [this](const QString &url) {
            m_opened << url;
            return true;
        };
        installClipboardPort(std::make_unique<InMemoryClipboardPort>());
    }

    // 40 days are 3,456,000,000 ms, more than the 2,147,483,647 an int holds (about 24.8 days).
    // Given to one timer, the wait could wrap and end the code at once, so the controller has to
    // wait in shorter pieces.
    void aCodeFortyDaysOutKeepsWaitingWithoutAWrappedTimer() {
        ScriptedTelegram repo(m_scheduler);
        repo.expiresAt = m_clock.now().addDays(40);
        CheckedScheduler checked(m_scheduler);
        TelegramLinkController c(repo, m_clock, checked, nullptr);
        (void)launch(c.start());
        QCOMPARE(c.phase(), TelegramLinkPhase::Waiting);
        m_scheduler.advance(9s);
        // Polls run every 3 s, so 9 s give the ticks at 3, 6 and 9.
        QCOMPARE(repo.statusCalls, 3);
        QCOMPARE(c.phase(), TelegramLinkPhase::Waiting);
        QVERIFY(checked.longest <= Millis(INT_MAX));
        repo.linked = true;
        // Reaches the tick at 12 s, the first one to see linked. Success must also drop the code
        // and stop both polling and the expiry wait.
        m_scheduler.advance(3s);
        QCOMPARE(c.phase(), TelegramLinkPhase::Linked);
        QVERIFY(!c.code());
        QVERIFY(!c.timersActive());
    }

    // Times are in seconds from the mint, and the phase travels as an int so that no metatype is
    // needed for the enum.
    void expiryRunsOneLastCheck_data() {
        QTest::addColumn<int>("expiresInS");
        QTest::addColumn<bool>("linkedAtTheEnd");
        QTest::addColumn<int>("phase");
        QTest::newRow("expires") << 10 << false << int(TelegramLinkPhase::Expired);
        QTest::newRow("linked at the last check") << 10 << true << int(TelegramLinkPhase::Linked);
        QTest::newRow("already past") << -5 << false << int(TelegramLinkPhase::Expired);
    }
    // Stops one second before expiry, changes what the source answers, then steps past the end.
    // With 10 s the polls at 3, 6 and 9 s have seen nothing, and the window from 9 to 11 s holds
    // no regular tick, so a Linked result can come only from the check at expiry.
    void expiryRunsOneLastCheck() {
        QFETCH(int, expiresInS);
        QFETCH(bool, linkedAtTheEnd);
        QFETCH(int, phase);
        ScriptedTelegram repo(m_scheduler);
        repo.expiresAt = m_clock.now().addSecs(expiresInS);
        TelegramLinkController c(repo, m_clock, m_scheduler, nullptr);
        (void)launch(c.start());
        // The row that is already past would give -6 s; the clamp makes it no step at all.
        m_scheduler.advance(Millis(std::max(0, expiresInS - 1) * 1000));
        repo.linked = linkedAtTheEnd;
        // In the rows that end Expired the last check fails instead of saying "not linked", so a
        // failing check must not keep the code alive.
        repo.statusFailure = linkedAtTheEnd ? std::nullopt : std::optional(TelegramShareFailure::failed);
        m_scheduler.advance(2s);
        QCOMPARE(int(c.phase()), phase);
        QVERIFY(!c.timersActive());
        // Another 10 s would hold three ticks; an unchanged count shows that polling really ended
        // with the phase.
        const int calls = repo.statusCalls;
        m_scheduler.advance(10s);
        QCOMPARE(repo.statusCalls, calls);
    }

    void aSlowPollMakesTheTicksBetweenIdle() {
        ScriptedTelegram repo(m_scheduler);
        repo.expiresAt = m_clock.now().addSecs(600);
        // The poll begun at 3 s answers at 8 s; later ones find the queue empty and answer at
        // once.
        repo.statusDelays = {5s};
        TelegramLinkController c(repo, m_clock, m_scheduler, nullptr);
        (void)launch(c.start());
        m_scheduler.advance(3s);
        QVERIFY(c.polling());
        m_scheduler.advance(3s); // the tick at 6 s finds the poll running
        QCOMPARE(repo.statusCalls, 1);
        m_scheduler.advance(3s); // answered at 8 s; the tick at 9 s polls
        QCOMPARE(repo.statusCalls, 2);
        QCOMPARE(c.phase(), TelegramLinkPhase::Waiting);
    }

    void signInRunningOutWhilePollingFails() {
        ScriptedTelegram repo(m_scheduler);
        repo.expiresAt = m_clock.now().addSecs(600);
        repo.statusFailure = TelegramShareFailure::unavailable;
        TelegramLinkController c(repo, m_clock, m_scheduler, nullptr);
        (void)launch(c.start());
        // The polls at 3 and 6 s both fail as unavailable. Such a failure is passing, so the
        // controller goes on waiting.
        m_scheduler.advance(6s);
        QCOMPARE(c.phase(), TelegramLinkPhase::Waiting);
        // Without a session no later poll can succeed, so the tick at 9 s ends the flow instead of
        // retrying until the code expires.
        repo.statusFailure = TelegramShareFailure::signInRequired;
        m_scheduler.advance(3s);
        QCOMPARE(c.phase(), TelegramLinkPhase::Failed);
        QVERIFY(!c.timersActive());
    }

    // dispose() comes while start() is suspended in the mint. The controller object stays alive in
    // c, so the coroutine can resume at 2 s and must then notice that it was disposed.
    void closingWhileMintingDropsTheCode() {
        ScriptedTelegram repo(m_scheduler);
        repo.expiresAt = m_clock.now().addSecs(600);
        repo.mintDelay = 2s;
        auto c = std::make_unique<TelegramLinkController>(repo, m_clock, m_scheduler, nullptr);
        // Switched on so that a late code, if it were accepted, would show up in m_opened.
        c->setAutoOpen(true);
        int notified = 0;
        connect(c.get(), &TelegramLinkController::changed, this, [&] { ++notified; });
        (void)launch(c->start());
        // Read after start(), so its own notifications are not counted against the silence
        // expected after dispose().
        const int before = notified;
        c->dispose();
        m_scheduler.advance(3s);
        QCOMPARE(notified, before);
        QVERIFY(!c->code());
        QVERIFY(!c->timersActive());
        // Counts the whole shared scheduler, so a timer left behind by an earlier test would fail
        // here as well.
        QCOMPARE(m_scheduler.pendingCount(), 0);
        QVERIFY(m_opened.isEmpty());
    }

    void eachNewCodeOpensTelegramOnce() {
        ScriptedTelegram repo(m_scheduler);
        repo.expiresAt = m_clock.now().addSecs(5);
        TelegramLinkController c(repo, m_clock, m_scheduler, nullptr);
        c.setAutoOpen(true);
        (void)launch(c.start());
        QCOMPARE(m_opened, QStringList{QStringLiteral("tg://resolve?domain=bot&start=C1")});
        // Passes the poll at 3 s and the expiry at 5 s; neither may open the link a second time.
        m_scheduler.advance(6s);
        QCOMPARE(c.phase(), TelegramLinkPhase::Expired);
        QCOMPARE(m_opened.size(), 1);
        // The old expiry is already 1 s past. Left as it was, C2 would be minted expired and the
        // phase would not stay Waiting.
        repo.expiresAt = m_clock.now().addSecs(60);
        (void)launch(c.start());
        QCOMPARE(c.phase(), TelegramLinkPhase::Waiting);
        QCOMPARE(m_opened.last(), QStringLiteral("tg://resolve?domain=bot&start=C2"));
        QCOMPARE(m_opened.size(), 2);
        // The command is offered for typing by hand as well. The isolate keeps it reading left to
        // right inside a right-to-left hint.
        QVERIFY(c.hint().contains(ltrIsolate(QStringLiteral("/link C2"))));
    }

    // The refused tg rows are near misses of the accepted form: another host, an added path, a
    // user before the host. A check on the scheme or on the start of the string would let some of
    // them through.
    void onlyResolveLinksOfTelegramLeave_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");
        QTest::newRow("resolve") << "tg://resolve?domain=bot&start=c" << true;
        QTest::newRow("web") << "https://t.me/bot?start=c" << true;
        QTest::newRow("msg") << "tg://msg?text=x" << false;
        QTest::newRow("resolve with path") << "tg://resolve/x?domain=bot" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("user info") << "tg://me@resolve?domain=bot" << false;
    }
    void onlyResolveLinksOfTelegramLeave() {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QCOMPARE(isOpenableTelegramLink(url), openable);
        // The hook from init() returns true for anything, so a false here comes from the link
        // check and not from a failed opening.
        QCOMPARE(openTelegramLink(url), openable);
    }

    void theConnectionFollowsTheLatestLoadAndDisconnects() {
        // The language is global and the status lines below are compared as English text.
        appLanguage().setCode(QStringLiteral("en"));
        ScriptedTelegram repo(m_scheduler);
        // The constructor starts the first load, which takes the 5 s; the explicit load() gets the
        // 1 s.
        repo.statusDelays = {5s, 1s};
        repo.linked = true;
        TelegramConnectionController c(repo, nullptr);
        QCOMPARE(c.state(), TelegramConnectionState::Loading);
        QCOMPARE(c.statusLine(), QStringLiteral("Checking Telegram..."));
        (void)launch(c.load()); // started later, answers first
        m_scheduler.advance(1s);
        QCOMPARE(c.state(), TelegramConnectionState::Connected);
        QCOMPARE(c.statusLine(), QStringLiteral("Connected"));
        // Makes the two answers differ: the first load, due at 5 s, will now say "not linked". If
        // it were applied, the state would leave Connected.
        repo.linked = false;
        m_scheduler.advance(5s); // the first load's answer is stale
        QCOMPARE(c.state(), TelegramConnectionState::Connected);

        const auto first = launch(c.disconnect());
        // Asked while the first is still waiting for unlink(). It ends at once with false and
        // leaves the running one alone.
        const auto second = launch(c.disconnect());
        QVERIFY(second->done);
        QCOMPARE(*second->value, false);
        QVERIFY(c.disconnecting());
        m_scheduler.advance(10ms);
        QVERIFY(first->done);
        QCOMPARE(*first->value, true);
        QCOMPARE(c.state(), TelegramConnectionState::NotConnected);
        QVERIFY(!c.disconnecting());

        // The delay queue is used up by now, so this load fails inside launch() and needs no time
        // step.
        repo.statusFailure = TelegramShareFailure::failed;
        (void)launch(c.load());
        QCOMPARE(c.state(), TelegramConnectionState::Failed);
        QCOMPARE(c.statusLine(), QStringLiteral("Couldn't check Telegram."));
    }

    // The link date reads as every other date of the app: Jalali with
    // Persian digits in Persian; a language switch rewrites it at once.
    void sinceLineReadsInTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QDateTime>("linkedAt");
        QTest::addColumn<QString>("since");
        // Midday UTC: the same day in the test machine's own time zone.
        const QDateTime nowruz(QDate(2024, 3, 20), QTime(12, 0), Qt::UTC);
        // 21 December 2023 is 30 Azar 1402, the last day of its month; one day further would read
        // 1 Dey. Likewise the day before 20 March 2024 still belongs to 1402, so a shift by a day
        // changes the expected text.
        const QDateTime yalda(QDate(2023, 12, 21), QTime(12, 0), Qt::UTC);
        // The date stands isolated in the line (FSI ... PDI).
        const auto since = [](const char *word, const char *date) {
            return QString::fromUtf8(word) + QChar(0x2068) + QString::fromUtf8(date) + QChar(0x2069);
        };
        QTest::newRow("English") << "en" << nowruz << since("Since ", "Mar 20, 2024");
        QTest::newRow("Persian, the first of the year") << "fa" << nowruz << since("از ", "۱ فروردین ۱۴۰۳");
        QTest::newRow("Persian, the end of autumn") << "fa" << yalda << since("از ", "۳۰ آذر ۱۴۰۲");
        QTest::newRow("English, the end of autumn") << "en" << yalda << since("Since ", "Dec 21, 2023");
    }
    void sinceLineReadsInTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QDateTime, linkedAt);
        QFETCH(QString, since);
        // The language outlives this test. The guard also runs when a failing QCOMPARE returns
        // early, so later tests still find English.
        const auto restore = qScopeGuard([] { appLanguage().setCode(QStringLiteral("en")); });
        // Starts in the other language, so that setCode(language) below is a real switch: the "fa"
        // rows begin in English, the "en" rows in Persian.
        appLanguage().setCode(language == QLatin1String("fa") ? QStringLiteral("en") : QStringLiteral("fa"));
        ScriptedTelegram repo(m_scheduler);
        repo.linked = true;
        repo.linkedAt = linkedAt;
        TelegramConnectionController c(repo, nullptr);
        QCOMPARE(c.state(), TelegramConnectionState::Connected);
        // Attached after the controller has loaded, so what it records comes from the language
        // switch.
        QSignalSpy changed(&c, &TelegramConnectionController::changed);
        appLanguage().setCode(language);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(c.sinceLine(), since);
    }

    // The username wins over the first name once both are set, and with neither there is no name
    // at all. "@sara" is isolated left to right, while a first name may be in either script and
    // takes its own direction.
    void displayNames() {
        TelegramLinkStatus s;
        QVERIFY(!TelegramConnectionController::displayName(s));
        s.firstName = QStringLiteral("سارا");
        QCOMPARE(*TelegramConnectionController::displayName(s), autoIsolate(QStringLiteral("سارا")));
        s.username = QStringLiteral("sara");
        QCOMPARE(*TelegramConnectionController::displayName(s), ltrIsolate(QStringLiteral("@sara")));
    }

    // An empty copied or toast means that nothing was put on the clipboard or shown. A link that
    // may not be opened is not lost: it is copied, and the toast says so.
    void sendOutcomes_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("toast");
        QTest::newRow("resolve opens") << "tg://resolve?domain=bot&start=c" << int(TelegramShareOutcome::opened) << "" << "";
        QTest::newRow("msg is copied") << "tg://msg?text=x" << int(TelegramShareOutcome::copied) << "tg://msg?text=x"
                                       << "Link copied. Open it in Telegram.";
        QTest::newRow("javascript is copied") << "javascript:alert(1)" << int(TelegramShareOutcome::copied)
                                              << "javascript:alert(1)" << "Link copied. Open it in Telegram.";
    }
    void sendOutcomes() {
        QFETCH(QString, link);
        QFETCH(int, outcome);
        QFETCH(QString, copied);
        QFETCH(QString, toast);
        ScriptedTelegram repo(m_scheduler);
        repo.sends.push_back(TelegramSendResult{TelegramLegacyLink{TelegramShare{link}}});
        InMemoryClipboardPort clipboard;
        QStringList toasts;
        // Filled by position: repository, clipboard, a field these tests leave empty, connect
        // sheet, toast, router, pending intent, language. A new field in the middle would shift
        // them all.
        TelegramSendDeps deps{&repo, &clipboard, {}, {}, [&](QString t, auto) { toasts << t; }, nullptr, nullptr,
                              [] { return QStringLiteral("en"); }};
        const auto p = launch(sendViaTelegram(song(QStringLiteral("s1")), {}, deps));
        m_scheduler.advance(20ms);
        QVERIFY(p->done);
        QCOMPARE(int(*p->value), outcome);
        QCOMPARE(clipboard.text(), copied);
        // value(0) gives an empty string when the list is empty, which is how a row without a
        // toast matches.
        QCOMPARE(toasts.value(0), toast);
        // The set of sends in flight is shared by the whole process. An id left in it would make
        // the next test that sends "s1" report inProgress.
        QVERIFY(telegramSendsInFlight().isEmpty());
    }

    void aSecondSendOfTheSameSongIsInProgress() {
        ScriptedTelegram repo(m_scheduler);
        // Two answers for three calls: one for the first send, one for the repeat at the end. The
        // refused call must not use one up.
        repo.sends = {TelegramSendResult{TelegramQueued{}}, TelegramSendResult{TelegramQueued{}}};
        QStringList toasts;
        TelegramSendDeps deps{&repo, nullptr, {}, {}, [&](QString t, auto) { toasts << t; }, nullptr, nullptr,
                              [] { return QStringLiteral("en"); }};
        const auto first = launch(sendViaTelegram(song(QStringLiteral("s1")), {}, deps));
        const auto second = launch(sendViaTelegram(song(QStringLiteral("s1")), {}, deps));
        // Finished without any time passing, so it was turned away before the repository's 10 ms
        // wait, and without a toast.
        QVERIFY(second->done);
        QCOMPARE(*second->value, TelegramShareOutcome::inProgress);
        QVERIFY(toasts.isEmpty());
        m_scheduler.advance(20ms);
        QCOMPARE(*first->value, TelegramShareOutcome::sent);
        QCOMPARE(toasts, QStringList{QStringLiteral("Sent to your Telegram")});
        // The id leaves the set when the first send ends, so the same song can be sent again.
        const auto again = launch(sendViaTelegram(song(QStringLiteral("s1")), {}, deps));
        m_scheduler.advance(20ms);
        QCOMPARE(*again->value, TelegramShareOutcome::sent);
    }

    // A kind of -1 stands for no toast: dismissing the sheet is the user's own choice and is
    // passed over silently.
    void notLinkedOpensTheConnectSheet_data() {
        QTest::addColumn<bool>("linkedInSheet");
        QTest::addColumn<bool>("secondRefused");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("kind");
        QTest::newRow("linked, then sent") << true << false << int(TelegramShareOutcome::sent) << "Sent to your Telegram"
                                           << int(chrome::ChromeToasts::Success);
        QTest::newRow("dismissed") << false << false << int(TelegramShareOutcome::notLinked) << "" << -1;
        QTest::newRow("still not linked") << true << true << int(TelegramShareOutcome::failed)
                                          << "Couldn't open Telegram. Try again." << int(chrome::ChromeToasts::Error);
    }
    void notLinkedOpensTheConnectSheet() {
        QFETCH(bool, linkedInSheet);
        QFETCH(bool, secondRefused);
        QFETCH(int, outcome);
        QFETCH(QString, toast);
        QFETCH(int, kind);
        QList<int> kinds;
        ScriptedTelegram repo(m_scheduler);
        repo.sends.push_back(TelegramShareFailure::notLinked);
        // The answer to the retry after the sheet. In the dismissed row there is no retry and it
        // stays in the queue.
        if (secondRefused) repo.sends.push_back(TelegramShareFailure::notLinked);
        else repo.sends.push_back(TelegramSendResult{TelegramQueued{}});
        QStringList toasts;
        int sheets = 0;
        TelegramSendDeps deps{&repo, nullptr, {},
                              [&]() -> QCoro::Task<bool> {
                                  ++sheets;
                                  co_return linkedInSheet;
                              },
                              [&](QString t, chrome::ChromeToasts::Kind k) {
                                  toasts << t;
                                  kinds << int(k);
                              },
                              nullptr, nullptr, [] { return QStringLiteral("en"); }};
        const auto p = launch(sendViaTelegram(song(QStringLiteral("s1")), {}, deps));
        m_scheduler.advance(20ms);
        // The two sends follow each other: the 10 ms of the retry start only after the first has
        // been refused and the sheet has answered.
        m_scheduler.advance(20ms);
        QVERIFY(p->done);
        // One sheet per send, even when the retry is refused again; that ends as failed with an
        // error toast instead of asking in a loop.
        QCOMPARE(sheets, 1);
        QCOMPARE(int(*p->value), outcome);
        QCOMPARE(toasts.value(0), toast);
        QCOMPARE(kinds.value(0, -1), kind);
        QVERIFY(telegramSendsInFlight().isEmpty());
    }

    void signInRequiredReturnsHereAfterSignIn() {
        ScriptedTelegram repo(m_scheduler);
        repo.sends.push_back(TelegramShareFailure::signInRequired);
        Router router(QStringLiteral("/"));
        router.addRoute(QStringLiteral("/track/:id"), QStringLiteral("track"));
        router.addRoute(QStringLiteral("/auth"), QStringLiteral("auth"));
        // The page to come back to. It has to be the current location before the send, because
        // that is what the flow stores.
        router.go(QStringLiteral("/track/s1"));
        PendingIntent intent;
        QStringList order;
        // Toasts go into the same list as the closing of the player, so an unexpected toast would
        // break the comparison of order.
        TelegramSendDeps deps{&repo, nullptr, {}, {}, [&](QString t, auto) { order << t; }, &router, &intent,
                              [] { return QStringLiteral("en"); }};
        // The callback notes the location at the moment the player closes. It must still be
        // "/track/s1": the player goes first, then the router moves to "/auth".
        TelegramSendContext context{{}, [&] { order << QStringLiteral("closed player") << router.location(); }};
        const auto p = launch(sendViaTelegram(song(QStringLiteral("s1")), context, deps));
        m_scheduler.advance(20ms);
        QCOMPARE(*p->value, TelegramShareOutcome::signInRequired);
        QCOMPARE(order, (QStringList{QStringLiteral("closed player"), QStringLiteral("/track/s1")}));
        QCOMPARE(router.location(), QStringLiteral("/auth"));
        // The intent carries the page across sign-in, so it has to hold the track and not "/auth".
        QCOMPARE(intent.consume(), std::optional<QString>(QStringLiteral("/track/s1")));
    }

    void aPageThatWentAwayIsShownNothing() {
        ScriptedTelegram repo(m_scheduler);
        repo.sends.push_back(TelegramShareFailure::dailyCap);
        QStringList toasts;
        bool mounted = true;
        TelegramSendDeps deps{&repo, nullptr, {}, {}, [&](QString t, auto) { toasts << t; }, nullptr, nullptr,
                              [] { return QStringLiteral("fa"); }};
        const auto p = launch(sendViaTelegram(song(QStringLiteral("s1")), {[&] { return mounted; }, {}}, deps));
        // Goes away after the send has started but before its answer at 10 ms, so the check has to
        // be made when the toast is due. The outcome is still returned. Tests that pass no check
        // do get their toasts, so an empty one counts as present.
        mounted = false;
        m_scheduler.advance(20ms);
        QCOMPARE(*p->value, TelegramShareOutcome::dailyCap);
        QVERIFY(toasts.isEmpty());
    }

    void onlySongsAreSent() {
        ScriptedTelegram repo(m_scheduler);
        QStringList toasts;
        TelegramSendDeps deps{&repo, nullptr, {}, {}, [&](QString t, auto) { toasts << t; }, nullptr, nullptr,
                              [] { return QStringLiteral("en"); }};
        const MediaItem film(QStringLiteral("m1"), QStringLiteral("Film"), QString(), MediaKind::Movie, 1);
        QVERIFY(!canSendViaTelegram(film));
        // A film is turned away before the repository is reached: no answer is queued, and the
        // outcome is there without a time step.
        const auto p = launch(sendViaTelegram(film, {}, deps));
        QCOMPARE(*p->value, TelegramShareOutcome::audioOnly);
        QVERIFY(repo.sentIds.isEmpty());
        QCOMPARE(toasts, QStringList{QStringLiteral("Only songs can be sent via Telegram")});
    }
};

VEL_TEST_MAIN_CORE(TestTelegramFlows)
#include "tst_telegram_flows.moc"
