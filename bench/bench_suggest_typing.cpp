// Ten characters typed 50 ms apart into the suggestion controller over the
// REST source and the service emulator, on the real clock: how many
// suggestion requests the emulator saw (at most one, for the whole text, at
// least the debounce after the last key), and the time from the last key to
// the suggestions being there, less the debounce, against a bare GET of the
// same "/search/suggest" address measured side by side in the same run.
//   bench_suggest_typing --runs 15
#include "core/network/api_client.h"
#include "core/utils/clock.h"
#include "features/explore/suggest_controller.h"
#include "features/explore/suggest_repository.h"
#include "support/emulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kText = QStringLiteral("midnight c"); // ten characters

// Records when the controller asks, so the pause after the last key shows.
class TimedSuggest final : public vel::SuggestRepository {
public:
    TimedSuggest(vel::SuggestRepository &inner, QElapsedTimer &clock) : m_inner(inner), m_clock(clock) {}
    qint64 askedAtNs = -1;
    QStringList asked;
    QCoro::Task<QList<vel::SuggestItem>> suggest(QString query) override {
        askedAtNs = m_clock.nsecsElapsed();
        asked << query;
        co_return co_await m_inner.suggest(query);
    }

private:
    vel::SuggestRepository &m_inner;
    QElapsedTimer &m_clock;
};

QByteArray send(QNetworkAccessManager &nam, const QString &url, const QByteArray &verb) {
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Accept", "application/json");
    QNetworkReply *reply = nam.sendCustomRequest(request, verb);
    QCoro::waitFor(qCoro(reply).waitForFinished());
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

int suggestRequestsLogged(QNetworkAccessManager &nam, const QString &apiBase, QString *lastPath) {
    const vel::Json log = vel::Json::parse(send(nam, apiBase + QStringLiteral("/_test/home/requests"), "GET").toStdString());
    int count = 0;
    for (const vel::Json &entry : log.at("data")) {
        const QString path = QString::fromStdString(entry.at("path").get<std::string>());
        if (!path.startsWith(QLatin1String("/api/v1/search/suggest"))) continue;
        ++count;
        *lastPath = path;
    }
    return count;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Typing runs"), QStringLiteral("n"),
                                  QStringLiteral("15"));
    parser.addOption(runs);
    parser.process(app);

    vel::test::Emulator emulator;
    QString error;
    if (!emulator.start(&error)) {
        std::fprintf(stderr, "emulator: %s\n", qPrintable(error));
        return 1;
    }
    vel::ApiClient client([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, emulator.apiBase(),
                          [] {}, [] { return std::optional<QString>(); }, [] { return QString(); });
    vel::RemoteSuggestRepository remote(client);
    QNetworkAccessManager nam;
    const QString bareUrl = emulator.apiBase() + QStringLiteral("/search/suggest?q=midnight+c&limit=8");

    std::vector<double> shownMs, bareMs, pauseMs;
    int worstRequests = 0;
    bool allFullText = true;
    for (int run = 0; run < parser.value(runs).toInt(); ++run) {
        // The bare GET first, then the typed run, side by side.
        QElapsedTimer bare;
        bare.start();
        send(nam, bareUrl, "GET");
        bareMs.push_back(bare.nsecsElapsed() / 1e6);

        send(nam, emulator.apiBase() + QStringLiteral("/_test/home"), "DELETE");
        QElapsedTimer clock;
        clock.start();
        TimedSuggest timed(remote, clock);
        // A cache of its own each run, so every run asks the service.
        vel::SuggestResultCache cache([] { return QString(); });
        vel::SuggestController controller(cache, vel::systemScheduler(), &timed);
        qint64 lastKeyNs = -1, shownNs = -1;
        QEventLoop loop;
        QObject::connect(&controller, &vel::SuggestController::suggestionsChanged, &loop, [&] {
            if (!controller.suggestions().isEmpty() && shownNs < 0) {
                shownNs = clock.nsecsElapsed();
                loop.quit();
            }
        });
        for (int i = 1; i <= kText.size(); ++i) {
            QTimer::singleShot(50 * (i - 1), &loop, [&, i] {
                controller.onQueryChanged(kText.left(i));
                if (i == kText.size()) lastKeyNs = clock.nsecsElapsed();
            });
        }
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        if (shownNs < 0 || lastKeyNs < 0) {
            std::fprintf(stderr, "run %d: no suggestions within 5 s\n", run);
            return 1;
        }
        QString lastPath;
        const int requests = suggestRequestsLogged(nam, emulator.apiBase(), &lastPath);
        worstRequests = std::max(worstRequests, requests);
        allFullText = allFullText && timed.asked == QStringList{kText} && lastPath.contains(QLatin1String("q=midnight+c"));
        pauseMs.push_back((timed.askedAtNs - lastKeyNs) / 1e6);
        shownMs.push_back((shownNs - lastKeyNs) / 1e6 - double(vel::SuggestController::kDebounce.count()));
    }
    const double s = median(shownMs), b = median(bareMs);
    std::printf("suggestion requests per typed run: at most %d, full text only: %s, pause after the last key: "
                "%.1f ms (median)\n",
                worstRequests, allFullText ? "yes" : "no", median(pauseMs));
    std::printf("last key to suggestions, less the debounce: %.2f ms, bare GET: %.2f ms, ratio %.2f\n", s, b,
                b > 0 ? s / b : -1);
    return 0;
}
