/*
 * Launches the emulator as a child process, learns its ports from what it prints, and ends it
 * again. start() first stops an earlier run, makes a new data folder and reads standard output
 * until it has one address line, or two with TLS; from then on the output is passed to the test's
 * stderr. The URLs are built from those ports, so they are of use only after start() has returned
 * true. stop() drops process, folder and ports together, and the destructor calls it.
 */
#include "support/emulator.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtTest/QtTest>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSslCertificate>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

namespace vel::test {
namespace {

constexpr int kStartTimeoutMs = test::kRealWaitMs;
constexpr int kStopTimeoutMs = 5000;

// Returns false in every case, so a caller can set the reason and leave in one statement; a null
// error pointer just drops the message.
bool fail(QString *error, const QString &message) {
    if (error) *error = message;
    return false;
}

// After start-up the emulator's output goes on to the test's stderr, so its
// log shows next to a failure, and a chatty emulator never fills a buffer.
void forward(QProcess *process, QProcess::ProcessChannel channel) {
    // readAll() reads the current channel only, so the channel has to be chosen first.
    process->setReadChannel(channel);
    const QByteArray data = process->readAll();
    if (data.isEmpty()) return;
    std::fwrite(data.constData(), 1, size_t(data.size()), stderr);
    std::fflush(stderr);
}

} // namespace

Emulator::Emulator() = default;

Emulator::~Emulator() {
    stop();
}

bool Emulator::start(QString *error) {
    return start(Options{}, error);
}

bool Emulator::start(const Options &options, QString *error) {
    stop();
    const QString binary = emulatorBinary();
    const QString mediaDir = options.mediaDir.isEmpty() ? mediaPath() : options.mediaDir;
    if (!QFileInfo(mediaDir).isDir())
        return fail(error, QStringLiteral("no media folder at %1: run scripts/setup").arg(mediaDir));

    // Each start gets its own folder, so no state carries over from an earlier run.
    m_dataDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velnoria-emulator-XXXXXX"));
    if (!m_dataDir->isValid()) return fail(error, QStringLiteral("cannot create a data folder for the emulator"));

    // Port 0 asks for any free port, which lets several emulators run side by side; the number is
    // read back from the output below.
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"),
                          QStringLiteral("--data"), m_dataDir->path(),
                          QStringLiteral("--media"), mediaDir};
    if (options.tls) {
        arguments << QStringLiteral("--tls-port") << QStringLiteral("0")
                  << QStringLiteral("--cert") << emulatorCertificatePath()
                  << QStringLiteral("--key") << emulatorKeyPath();
    }
    arguments << options.extraArguments;

    m_process = std::make_unique<QProcess>();
    // Separate channels keep log lines on stderr out of the address lines parsed from standard
    // output.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // An emulator must not outlive a test process that crashed or was killed.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start(binary, arguments);
    if (!m_process->waitForStarted(kStartTimeoutMs))
        return fail(error, QStringLiteral("cannot start %1: %2").arg(binary, m_process->errorString()));

    // Ends the process and waits before reading stderr, so its last words are in the message; the
    // text must be taken before the process object is reset.
    const auto failure = [&](const QString &why) {
        m_process->kill();
        m_process->waitForFinished(kStopTimeoutMs);
        const QString stderrText = QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed();
        m_process.reset();
        return fail(error, QStringLiteral("service emulator %1%2").arg(why,
                               stderrText.isEmpty() ? QString() : QStringLiteral(": ") + stderrText));
    };

    static const QRegularExpression plainLine(QStringLiteral("^listening http://127\\.0\\.0\\.1:(\\d+)$"));
    static const QRegularExpression tlsLine(QStringLiteral("^listening https://127\\.0\\.0\\.1:(\\d+)$"));
    // One deadline covers the whole loop, so a second address line does not get a fresh time
    // limit.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    QList<quint16> ports;
    const int wanted = options.tls ? 2 : 1;
    m_process->setReadChannel(QProcess::StandardOutput);
    while (ports.size() < wanted) {
        // One read can bring both address lines, so buffered lines are used up before waiting for
        // more.
        if (!m_process->canReadLine()) {
            if (m_process->waitForReadyRead(int(deadline.remainingTime()))) continue;
            // Tells an emulator that has exited from one that is still running but silent.
            if (m_process->state() == QProcess::NotRunning)
                return failure(QStringLiteral("exited with code %1 before listening").arg(m_process->exitCode()));
            return failure(QStringLiteral("did not report listening within %1 s").arg(kStartTimeoutMs / 1000));
        }
        const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
        const auto match = (ports.isEmpty() ? plainLine : tlsLine).match(line);
        const uint port = match.hasMatch() ? match.captured(1).toUInt() : 0;
        // toUInt() gives 0 for a number too large for it, and the upper bound stops one like
        // 70000, which would turn into 4464 as a quint16.
        if (port == 0 || port > 65535) return failure(QStringLiteral("printed \"%1\" instead of its address").arg(line));
        ports.append(quint16(port));
    }
    m_port = ports.value(0);
    // Without TLS the list has one entry, so value(1) gives 0 and tlsBaseUrl() stays empty.
    m_tlsPort = ports.value(1);

    QProcess *process = m_process.get();
    // The process is both sender and context, so the connections end with it and the captured
    // pointer cannot outlive it.
    QObject::connect(process, &QProcess::readyReadStandardOutput, process,
                     [process] { forward(process, QProcess::StandardOutput); });
    QObject::connect(process, &QProcess::readyReadStandardError, process,
                     [process] { forward(process, QProcess::StandardError); });
    // Error output that came during start-up was signalled before the connections existed, so it
    // is passed on here.
    forward(process, QProcess::StandardError);
    return true;
}

void Emulator::stop() {
    if (m_process) {
        // The waits below can still emit these signals; disconnecting first keeps forward() from
        // running during shutdown.
        QObject::disconnect(m_process.get(), &QProcess::readyReadStandardOutput, nullptr, nullptr);
        QObject::disconnect(m_process.get(), &QProcess::readyReadStandardError, nullptr, nullptr);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            // Allows 5 s to exit after the terminate request, then kills and waits up to 5 s more.
            if (!m_process->waitForFinished(kStopTimeoutMs)) {
                m_process->kill();
                m_process->waitForFinished(kStopTimeoutMs);
            }
        }
        m_process.reset();
    }
    // The folder goes after the process, which may write to it until it ends.
    m_dataDir.reset();
    m_port = 0;
    m_tlsPort = 0;
}

bool Emulator::isRunning() const {
    // The process object stays after the emulator exits by itself, so its state is checked too.
    return m_process && m_process->state() == QProcess::Running;
}

QString Emulator::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString Emulator::tlsBaseUrl() const {
    return m_tlsPort ? QStringLiteral("https://127.0.0.1:%1").arg(m_tlsPort) : QString();
}

QString Emulator::apiBase() const {
    return baseUrl() + QStringLiteral("/api/v1");
}

QString Emulator::dataDir() const {
    return m_dataDir ? m_dataDir->path() : QString();
}

qint64 Emulator::processId() const {
    return m_process ? m_process->processId() : 0;
}

QString emulatorCertificatePath() {
    return keysPath(QStringLiteral("emulator-cert.pem"));
}

QString emulatorKeyPath() {
    return keysPath(QStringLiteral("emulator-key.pem"));
}

QSslConfiguration emulatorSslConfiguration() {
    // Starts from the default so the CAs already there stay valid. Nothing changes until the
    // caller sets the result on a request or as the default.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromPath(emulatorCertificatePath(), QSsl::Pem));
    return configuration;
}

QByteArray Emulator::hook(const QByteArray &verb, const QString &path, const QByteArray &body) {
    if (!m_network) m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(QUrl(apiBase() + path));
    if (!body.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = m_network->sendCustomRequest(request, verb, body);
    // Waits by running the event loop, which the reply needs to make progress; other timers and
    // slots of the test can therefore run during this call.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kRealWaitMs)) qFatal("emulator hook timed out");
    // The HTTP status is not looked at, so an error answer's body comes back like any other.
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

} // namespace vel::test
