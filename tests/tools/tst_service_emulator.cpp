// The service emulator over real sockets: byte ranges and ETags (playback seeks
// and resumed downloads depend on them), the path checks that keep everything
// outside the media folder unreachable, and TLS with the local certificate.

#include "support/emulator.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/test_paths.h"

#include "core/utils/json.h"

#include <QCoro/QCoroNetworkReply>
#include <QDeadlineTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

using vel::Json;
using vel::test::Emulator;
namespace json = vel::json;

namespace {

// Drives running emulator processes as a client would and checks the exact answers they give.
// Ordinary requests go from send() through sendAsync() and a QNetworkAccessManager, with
// waitForOrThrow running the event loop until the reply is in; requests whose bytes must reach the
// emulator unchanged go through RawConnection, which blocks on its socket instead. initTestCase()
// starts two shared emulators, one on the sample media with TLS and one on a temporary folder, and
// the tests on them need it to have succeeded. Tests that measure memory or change the handshake
// time start an emulator of their own. Table tests take their rows from the function of the same
// name ending in _data.
constexpr int kNetworkTimeoutMs = vel::test::kRealWaitMs;

// Gives an empty array when the file cannot be opened, the same as for an empty file. A test that
// compares a body with this must therefore know that the sample exists, or two empty arrays would
// count as a match.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QString sampleMedia(const QString &relative) {
    return vel::test::mediaPath(relative);
}

// The parts of a finished reply the tests look at, copied out so that they outlive the
// QNetworkReply. The status stays 0 when no HTTP answer came at all, as after a failed TLS
// handshake; error then tells why.
struct HttpReply {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // names in lower case

    // Lower-cases the name asked for, to match the keys sendAsync stores. A header that is absent
    // and one that is empty both give an empty array.
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// The request is taken by value because the coroutine keeps its parameters across the suspension,
// when a reference to the caller's object might no longer hold. The manager is only pointed to and
// must live until the task ends. A failed request does not throw: the await ends when the reply
// finishes, whatever the outcome, and the failure is left in result.error.
QCoro::Task<HttpReply> sendAsync(QNetworkAccessManager *manager, QNetworkRequest request, bool head) {
    QNetworkReply *reply = head ? manager->head(request) : manager->get(request);
    co_await reply;
    HttpReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.body = reply->readAll();
    // insert() replaces, so if a name came twice the later value is the one kept.
    for (const auto &[name, value] : reply->rawHeaderPairs()) result.headers.insert(name.toLower(), value);
    // Deleted later, not here: the coroutine may have been resumed from the reply's own finished
    // signal, and the reply must survive until that signal has been delivered.
    reply->deleteLater();
    co_return result;
}

// Blocks the test but keeps the event loop running, which the manager needs to make progress. An
// HTTP error status is a normal result here; only a task that outlasts the wait limit throws.
HttpReply send(QNetworkAccessManager &manager, const QString &url,
               const QList<std::pair<QByteArray, QByteArray>> &headers = {}, bool head = false) {
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : headers) request.setRawHeader(name, value);
    return vel::test::waitForOrThrow(sendAsync(&manager, request, head));
}

// A hand-written request, for targets QUrl and QNetworkAccessManager would
// normalise ("..", percent-encoded dots) before they reach the emulator, for
// checking that a HEAD answer carries no body, and for bodies framed by hand.
// Reads exactly one response.
class RawConnection {
public:
    // Only begins to connect; send() waits for the connection to stand. An emulator that cannot be
    // reached thus shows up as a failed send, not here.
    explicit RawConnection(quint16 port) { m_socket.connectToHost(QHostAddress::LocalHost, port); }

    // The status is filled in last, once the head and the whole body have arrived. A status other
    // than 0 therefore also says that the answer was complete.
    struct Reply {
        int status = 0;
        QByteArray head;
        QByteArray body;
    };

    // Can be called again on the same object to send the next request over the same connection.
    // Nothing is added to frame the body: a caller that passes one must give its Content-Length or
    // Transfer-Encoding in extraHeaders. Without a connection the result is an empty Reply with
    // status 0.
    Reply request(const QByteArray &method, const QByteArray &target, const QByteArray &extraHeaders = {},
                  const QByteArray &body = {}) {
        if (!send(method, target, extraHeaders, body)) return {};
        return receive(method);
    }

    // Sends the whole request, or as much as the emulator takes before it
    // answers or hangs up; false when not connected.
    bool send(const QByteArray &method, const QByteArray &target, const QByteArray &extraHeaders = {},
              const QByteArray &body = {}) {
        // Waits only on first use; a later request finds the socket connected and goes straight
        // out.
        if (m_socket.state() != QAbstractSocket::ConnectedState && !m_socket.waitForConnected(kNetworkTimeoutMs))
            return false;
        // Each line in extraHeaders must end in its own CRLF, because the CRLF written after them
        // is the blank line that ends the head. With no extra headers, the Host line's CRLF and
        // this one make up that ending.
        m_socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n" + body);
        const QDeadlineTimer deadline(kNetworkTimeoutMs);
        // A write that fails ends the loop but not the exchange: the emulator may refuse a large
        // body and close while it is still being sent, and its answer can already be waiting to be
        // read. The deadline covers the whole loop, so a slow trickle of bytes cannot extend it.
        while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(int(deadline.remainingTime()))) {}
        return true;
    }

    // Takes one response off the front of m_buffer and leaves what follows for the next call.
    // Bytes sent beyond the declared length are therefore not lost: they come up as the start of
    // the next response and spoil it. The method is needed because a HEAD answer cannot be told
    // from a GET answer by its head alone.
    Reply receive(const QByteArray &method) {
        Reply reply;
        const QDeadlineTimer deadline(kNetworkTimeoutMs);
        qsizetype headEnd = -1;
        // The head may arrive in several pieces, so the whole buffer is searched again after each
        // read. A timeout or a hang-up before the blank line returns with status 0.
        while ((headEnd = m_buffer.indexOf("\r\n\r\n")) < 0) {
            if (!readMore(deadline)) return reply;
        }
        // Keeping two of the four bytes leaves the last header its CRLF, so a test can look for
        // "\r\nConnection: close\r\n" wherever that header stands. The removal below takes all
        // four, so the buffer then begins with the body.
        reply.head = m_buffer.left(headEnd + 2); // every header line ends in CRLF
        m_buffer.remove(0, headEnd + 4);
        // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes
        // off where a value is read.
        const QList<QByteArray> lines = reply.head.split('\n');
        const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
        // Left-over body bytes from an earlier answer would stand here in place of a status line,
        // and the test then sees status 0.
        if (statusLine.value(0) != "HTTP/1.1") return reply;
        // Stays 0 when no Content-Length is given, so such an answer is read as having no body.
        // Chunked answers are not decoded.
        qint64 length = 0;
        for (const QByteArray &line : lines) {
            // 15 is the length of "content-length:", so the rest of the line is the number with
            // its spaces and carriage return, which trimmed() removes.
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        }
        // A HEAD answer states the length a GET would have but sends no body. Waiting for those
        // bytes would only run into the deadline.
        if (method == "HEAD") length = 0;
        while (m_buffer.size() < length) {
            if (!readMore(deadline)) return reply;
        }
        reply.body = m_buffer.left(length);
        m_buffer.remove(0, length);
        reply.status = statusLine.value(1).toInt();
        return reply;
    }

    QTcpSocket &socket() { return m_socket; }

private:
    // Looks at the bytes already received first: waitForReadyRead waits for new data, and an
    // answer that came in while the request was still being written would otherwise be waited for
    // a second time. False means that the deadline passed or the connection ended with nothing
    // left to read.
    bool readMore(const QDeadlineTimer &deadline) {
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(int(deadline.remainingTime()))) return false;
        m_buffer += m_socket.readAll();
        return true;
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// Which If-Range header a row of ranges() sends: none, the file's present ETag, a different one,
// or the present one marked weak with W/. The table holds this choice and not the value, since the
// tag is asked of the emulator when the row runs.
enum class IfRange { None, Current, Stale, Weak };

} // namespace

// Lets QTest::addColumn and QFETCH carry the enum in a QVariant. The macro specialises a template
// in the global namespace, so it has to stand outside the unnamed one.
Q_DECLARE_METATYPE(IfRange)

class TestServiceEmulator : public QObject {
    Q_OBJECT

public:
    // A transfer that stalls is aborted and ends as a reply with an error. Managers created inside
    // a test do not get this limit and set their own.
    TestServiceEmulator() { m_manager.setTransferTimeout(kNetworkTimeoutMs); }

private slots:
    // Runs once before the tests; if a check here fails, Qt Test runs none of them. The tree has
    // to be built before m_private starts, because the emulator refuses to start on a media folder
    // that does not exist, as badArguments() checks.
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start({.tls = true}, &error), qPrintable(error));

        // A media folder of our own, with a secret beside it and symbolic links
        // leading out of it, for the path checks.
        QVERIFY(m_tree.isValid());
        const QString root = m_tree.path();
        QVERIFY(QDir(root).mkpath(QStringLiteral("media/sub")));
        QVERIFY(writeFile(root + QStringLiteral("/secret.txt"), "top secret"));
        QVERIFY(writeFile(root + QStringLiteral("/media/inside.bin"), "inside"));
        QVERIFY(writeFile(root + QStringLiteral("/media/sub/inner.bin"), "inner"));
        QVERIFY(QFile::link(root + QStringLiteral("/secret.txt"), root + QStringLiteral("/media/escape.bin")));
        QVERIFY(QFile::link(root, root + QStringLiteral("/media/escdir")));
        // This link stays within the media folder. It is here so that paths() can tell a check on
        // where a link leads from a ban on links altogether.
        QVERIFY(QFile::link(root + QStringLiteral("/media/inside.bin"), root + QStringLiteral("/media/alias.bin")));
        QVERIFY2(m_private.start({.mediaDir = root + QStringLiteral("/media")}, &error), qPrintable(error));
    }

    void health() {
        const HttpReply reply = send(m_manager, m_emulator.apiBase() + QStringLiteral("/health"));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(reply.body, QByteArray(R"({"status":"ok"})"));
    }

    // The sample film with a choice of qualities and subtitles lasts minutes
    // in each quality, and its subtitles run on to near its end.
    void sampleFilmLastsMinutes() {
        const HttpReply reply = send(m_manager, m_emulator.apiBase() + QStringLiteral("/media/mv1/playback"));
        QCOMPARE(reply.status, 200);
        const Json data = json::parse(reply.body.toStdString())["data"];
        // The count comes first, since the loop below would pass without checking anything on an
        // empty list.
        QCOMPARE(data["variants"].size(), std::size_t(3));
        for (const Json &variant : data["variants"]) {
            // Only the file name is taken from the URL; the length is then read from the sample on
            // disk, with no download. A file that is missing or has no movie header gives -1 and
            // fails the check.
            const QString file = QUrl(QString::fromStdString(variant["url"].get<std::string>())).fileName();
            const double seconds = mp4Seconds(sampleMedia(file));
            QVERIFY2(seconds >= 180, qPrintable(QStringLiteral("%1 lasts %2 s").arg(file).arg(seconds)));
        }
        QCOMPARE(data["subtitles"].size(), std::size_t(2));
        for (const Json &subtitle : data["subtitles"]) {
            const HttpReply vtt = send(m_manager, QString::fromStdString(subtitle["url"].get<std::string>()));
            QCOMPARE(vtt.status, 200);
            // A text without a readable cue gives -1 and fails as well. The message shows the last
            // 200 bytes, where the last cue should be.
            QVERIFY2(lastCueEndSeconds(vtt.body) >= 180, vtt.body.right(200).constData());
        }
    }

    // Every item of the first screens carries the emulator's cover, the one
    // its detail page shows; slides and films also a wide backdrop; the
    // cover answers a PNG of the size asked for.
    void itemsCarryTheirCovers() {
        const HttpReply feed = send(m_manager, m_emulator.apiBase() + QStringLiteral("/feed/home"));
        QCOMPARE(feed.status, 200);
        const Json body = json::parse(feed.body.toStdString());
        QStringList covers;
        for (const Json &slide : body["sliders"]) {
            QVERIFY(slide.contains("artwork_url"));
            QVERIFY(QString::fromStdString(slide["backdrop_url"].get<std::string>()).endsWith(QStringLiteral("w=1280&h=720")));
        }
        for (const Json &section : body["sections"])
            for (const Json &item : section["items"]) {
                QVERIFY2(item.contains("artwork_url"), item.dump().c_str());
                covers << QString::fromStdString(item["artwork_url"].get<std::string>());
            }
        // Guards against a feed with no items, for which the loops above check nothing.
        QVERIFY(!covers.isEmpty());
        // A song wears its album's cover, as on its own page.
        const HttpReply track = send(m_manager, m_emulator.apiBase() + QStringLiteral("/media/sg1?type=track"));
        // The song's own page must name the cover of album al1, and that same URL must be among
        // those collected from the feed, compared with its whole query and not just its path.
        const QString trackCover = QString::fromStdString(json::parse(track.body.toStdString())["artwork_url"].get<std::string>());
        QVERIFY2(covers.contains(trackCover), qPrintable(trackCover));
        QVERIFY(trackCover.contains(QStringLiteral("/covers/al1.png")));

        const HttpReply wide = send(m_manager, m_emulator.baseUrl() + QStringLiteral("/covers/mv1.png?w=1280&h=720"));
        QCOMPARE(wide.status, 200);
        QCOMPARE(wide.header("Content-Type"), QByteArray("image/png"));
        QCOMPARE(QImage::fromData(wide.body, "PNG").size(), QSize(1280, 720));
        // Only a width is asked for, far beyond what is served: the picture comes back 1600 pixels
        // on each side, so the size has an upper limit and a missing height gives a square.
        const HttpReply huge = send(m_manager, m_emulator.baseUrl() + QStringLiteral("/covers/mv1.png?w=99999"));
        QCOMPARE(QImage::fromData(huge.body, "PNG").size(), QSize(1600, 1600));
    }

    // A row with a file expects its exact bytes; a row without one expects a JSON error. The
    // folder row names a folder that does exist, since other rows fetch files from it, so it
    // checks that folders are neither served nor listed.
    void routes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("file"); // compared with the body when set

        QTest::newRow("m4a") << "/media/track1.m4a" << 200 << QByteArray("audio/mp4") << "track1.m4a";
        QTest::newRow("mp3") << "/media/track4.mp3" << 200 << QByteArray("audio/mpeg") << "track4.mp3";
        QTest::newRow("mp4") << "/media/video_480p.mp4" << 200 << QByteArray("video/mp4") << "video_480p.mp4";
        QTest::newRow("playlist in a subfolder") << "/media/hls/index.m3u8" << 200
                                                 << QByteArray("application/vnd.apple.mpegurl") << "hls/index.m3u8";
        QTest::newRow("segment") << "/media/hls/seg_000.ts" << 200 << QByteArray("video/mp2t") << "hls/seg_000.ts";
        QTest::newRow("missing file") << "/media/nothing.mp3" << 404 << QByteArray("application/json") << QString();
        QTest::newRow("folder") << "/media/hls" << 404 << QByteArray("application/json") << QString();
        QTest::newRow("unknown api route") << "/api/v1/nothing" << 404 << QByteArray("application/json") << QString();
        QTest::newRow("unknown route") << "/nothing" << 404 << QByteArray("application/json") << QString();
    }

    void routes() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, file);

        const HttpReply reply = send(m_manager, m_emulator.baseUrl() + path);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.header("Content-Type"), contentType);
        if (!file.isEmpty()) {
            QCOMPARE(reply.header("Accept-Ranges"), QByteArray("bytes"));
            const QByteArray expected = fileBytes(sampleMedia(file));
            // fileBytes gives an empty array for a missing sample, and an empty body would then
            // pass as equal.
            QVERIFY(!expected.isEmpty());
            QVERIFY(reply.body == expected);
        } else {
            QVERIFY(reply.body.contains("\"error\""));
        }
    }

    // Every row gives the Range header to send and the answer expected, through three helpers:
    // whole() for 200 with the full file, part() for 206 with the bytes from first to last
    // inclusive, unsatisfiable() for 416. The positions are worked out from the sample's real
    // size, so the sample can be replaced without touching the rows.
    void ranges_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<IfRange>("ifRange");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("first"); // expected bytes, inclusive
        QTest::addColumn<qint64>("last");

        const QString audio = QStringLiteral("track1.m4a");
        const qint64 size = QFileInfo(sampleMedia(audio)).size();
        // The "open end" row starts at byte 1000, which exists only if the file has at least 1001
        // bytes.
        QVERIFY(size > 1000);
        const QByteArray sizeText = QByteArray::number(size);
        // A 200 row's first and last are there to fill the columns; ranges() compares with the
        // whole file and does not read them.
        const auto whole = [&](const char *name, const QByteArray &range, IfRange ifRange = IfRange::None) {
            QTest::newRow(name) << audio << range << ifRange << 200 << qint64(0) << size - 1;
        };
        const auto part = [&](const char *name, const QByteArray &range, qint64 first, qint64 last,
                              IfRange ifRange = IfRange::None) {
            QTest::newRow(name) << audio << range << ifRange << 206 << first << last;
        };
        const auto unsatisfiable = [&](const char *name, const QByteArray &range) {
            QTest::newRow(name) << audio << range << IfRange::None << 416 << qint64(-1) << qint64(-1);
        };

        whole("no range", {});
        part("closed", "bytes=100-199", 100, 199);
        // Both ends are inclusive, so 0-0 is one byte, not none.
        part("first byte", "bytes=0-0", 0, 0);
        part("last byte", "bytes=" + QByteArray::number(size - 1) + '-' + QByteArray::number(size - 1), size - 1,
             size - 1);
        part("open end", "bytes=1000-", 1000, size - 1);
        // With no start, the number counts back from the end: in a file of 5000 bytes, -500 means
        // bytes 4500 to 4999. The next row asks for more than there is and gets everything, still
        // as 206.
        part("suffix", "bytes=-500", size - 500, size - 1);
        part("suffix longer than the file", "bytes=-" + QByteArray::number(size * 2), 0, size - 1);
        part("end past the file is clamped", "bytes=900-" + QByteArray::number(size * 2), 900, size - 1);
        part("unit in capitals, spaces", "Bytes = 10-19", 10, 19);
        unsatisfiable("start at the end", "bytes=" + sizeText + '-');
        // Appending a digit to the size multiplies it by ten: for a file of 5000 bytes this asks
        // for 50000-50009.
        unsatisfiable("start past the end", "bytes=" + sizeText + "0-" + sizeText + '9');
        unsatisfiable("empty suffix", "bytes=-0");
        // The number does not fit in 64 bits but is still a well-formed position past the end, so
        // it must give 416 and neither wrap round to a small offset nor count as malformed.
        unsatisfiable("huge start", "bytes=99999999999999999999999999-");
        // From here on the header is malformed or asks for something the emulator does not offer.
        // Such a header is ignored and the whole file sent, where a valid range outside the file
        // gives 416.
        whole("not a number", "bytes=abc-");
        whole("end before start", "bytes=200-100");
        whole("other unit", "items=0-10");
        whole("no dash", "bytes=100");
        whole("two dashes", "bytes=1-2-3");
        whole("several ranges", "bytes=0-10,20-30");
        part("If-Range with the current ETag", "bytes=100-199", 100, 199, IfRange::Current);
        whole("If-Range with another ETag", "bytes=100-199", IfRange::Stale);
        // If-Range needs a strong match, because bytes from two versions are to be joined; a weak
        // tag does not promise equal bytes, so it gets the whole file even when the rest of it
        // matches.
        whole("If-Range with the weak form of the ETag", "bytes=100-199", IfRange::Weak);

        const QString video = QStringLiteral("video_1080p.mp4");
        // 10065535 - 10000000 + 1 = 65536 bytes, expected in full, so the sample must reach at
        // least that far. The next row covers 9000002 - 1000003 + 1 = 8000000 bytes, starting at
        // an uneven offset.
        QTest::newRow("seek deep into a large file")
            << video << QByteArray("bytes=10000000-10065535") << IfRange::None << 206 << qint64(10000000)
            << qint64(10065535);
        QTest::newRow("megabytes from the middle of a large file")
            << video << QByteArray("bytes=1000003-9000002") << IfRange::None << 206 << qint64(1000003)
            << qint64(9000002);
    }

    void ranges() {
        QFETCH(QString, file);
        QFETCH(QByteArray, range);
        QFETCH(IfRange, ifRange);
        QFETCH(int, status);
        QFETCH(qint64, first);
        QFETCH(qint64, last);

        const QString url = m_emulator.baseUrl() + QStringLiteral("/media/") + file;
        const QByteArray bytes = fileBytes(sampleMedia(file));
        const QByteArray size = QByteArray::number(bytes.size());
        QList<std::pair<QByteArray, QByteArray>> headers;
        if (!range.isEmpty()) headers.append({"Range", range});
        if (ifRange != IfRange::None) {
            // Asked for with HEAD, so that the large sample is not downloaded just for its tag.
            // The check below stops a missing ETag from being sent on as an empty If-Range.
            const QByteArray etag = send(m_manager, url, {}, true).header("ETag");
            QVERIFY(etag.startsWith('"'));
            // The stale value is a properly quoted tag that differs from the file's, so the row
            // tests the comparison and not the parsing.
            const QByteArray value = ifRange == IfRange::Current ? etag
                                     : ifRange == IfRange::Weak  ? "W/" + etag
                                                                 : QByteArray("\"0-0\"");
            headers.append({"If-Range", value});
        }

        const HttpReply reply = send(m_manager, url, headers);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.header("Accept-Ranges"), QByteArray("bytes"));
        switch (status) {
        case 416:
            // With no range to name, the header carries only the full size, from which a client
            // can correct its request.
            QCOMPARE(reply.header("Content-Range"), "bytes */" + size);
            QVERIFY(reply.body.isEmpty());
            break;
        case 206:
            QCOMPARE(reply.header("Content-Range"),
                     "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + size);
            // For bytes 100-199 this is 199 - 100 + 1 = 100. The header and the body are checked
            // separately, as either could be wrong alone.
            QCOMPARE(reply.header("Content-Length"), QByteArray::number(last - first + 1));
            QCOMPARE(reply.body.size(), last - first + 1);
            QVERIFY(reply.body == bytes.mid(first, last - first + 1));
            break;
        default:
            // A Content-Range on a 200 would make a client take the whole file for a part of it.
            QVERIFY(reply.header("Content-Range").isEmpty());
            QCOMPARE(reply.body.size(), bytes.size());
            QVERIFY(reply.body == bytes);
        }
    }

    // A HEAD answer has the GET answer's length and no body; a stray body would
    // be read as the start of the next answer on the same connection.
    void head_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("length");

        const QByteArray mp3 = "/media/track4.mp3";
        // An empty length in a row means that the Content-Length is not checked. The last row uses
        // a path that answers 200 to GET but has no HEAD route, so 404 is expected there.
        QTest::newRow("whole") << mp3 << QByteArray() << 200
                               << QByteArray::number(QFileInfo(sampleMedia(QStringLiteral("track4.mp3"))).size());
        QTest::newRow("range") << mp3 << QByteArray("Range: bytes=100-199\r\n") << 206 << QByteArray("100");
        QTest::newRow("missing file") << QByteArray("/media/nothing.mp3") << QByteArray() << 404 << QByteArray();
        QTest::newRow("no route") << QByteArray("/api/v1/health") << QByteArray() << 404 << QByteArray();
    }

    void head() {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        QFETCH(QByteArray, length);

        RawConnection connection(m_emulator.port());
        const auto headReply = connection.request("HEAD", target, headers);
        QCOMPARE(headReply.status, status);
        // The line breaks on both sides make this match one whole header line; otherwise a length
        // of 100 would also be found in 1000.
        if (!length.isEmpty()) QVERIFY2(headReply.head.contains("\r\nContent-Length: " + length + "\r\n"), headReply.head);
        // The second request goes over the same connection on purpose: RawConnection keeps unread
        // bytes, so a body sent after the HEAD answer would stand where this status line is
        // expected and give status 0.
        const auto next = connection.request("GET", "/api/v1/health");
        QCOMPARE(next.status, 200);
        QCOMPARE(next.body, QByteArray(R"({"status":"ok"})"));
    }

    void etag() {
        const QString audio = m_emulator.baseUrl() + QStringLiteral("/media/track1.m4a");
        const QByteArray first = send(m_manager, audio).header("ETag");
        QVERIFY2(first.size() > 2 && first.startsWith('"') && first.endsWith('"'), first); // strong, quoted
        // The tag stands for the whole file, so a partial answer has to carry the same one; a
        // client that began with a range could not resume otherwise.
        QCOMPARE(send(m_manager, audio, {{"Range", "bytes=0-9"}}).header("ETag"), first);
        QVERIFY(send(m_manager, m_emulator.baseUrl() + QStringLiteral("/media/track4.mp3")).header("ETag") != first);

        // A changed file gets a new tag, so a resumed download asking with the
        // old one through If-Range gets the whole new file instead of a splice.
        const QString path = m_tree.path() + QStringLiteral("/media/changing.bin");
        // Written while m_private is running, so the emulator has to look at the folder as it is
        // at each request.
        QVERIFY(writeFile(path, "first version"));
        const QString url = m_private.baseUrl() + QStringLiteral("/media/changing.bin");
        const QByteArray before = send(m_manager, url).header("ETag");
        QVERIFY(writeFile(path, "second, longer version"));
        // Honouring the range would send "d, longer version", which a client holding the first
        // five bytes of the old file would join into "firstd, longer version". Since the tag no
        // longer matches, the answer is 200 with all of the new text.
        const HttpReply after = send(m_manager, url, {{"Range", "bytes=5-"}, {"If-Range", before}});
        QVERIFY(after.header("ETag") != before);
        QCOMPARE(after.status, 200);
        QCOMPARE(after.body, QByteArray("second, longer version"));
    }

    // Each target is sent exactly as written. The rows with 200 show what must keep working,
    // including a link that stays inside; the others must answer 404, the same as a file that does
    // not exist.
    void paths_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");

        const QByteArray secret = QFile::encodeName(m_tree.path() + QStringLiteral("/secret.txt"));
        QTest::newRow("file") << QByteArray("/media/inside.bin") << 200;
        QTest::newRow("file in a subfolder") << QByteArray("/media/sub/inner.bin") << 200;
        QTest::newRow("link to a file inside") << QByteArray("/media/alias.bin") << 200;
        QTest::newRow("dot-dot") << QByteArray("/media/../secret.txt") << 404;
        QTest::newRow("dot-dot after a folder") << QByteArray("/media/sub/../../secret.txt") << 404;
        // This path would end at a file inside the folder and is refused all the same: a ".."
        // segment is not resolved, whatever it leads to.
        QTest::newRow("dot-dot back inside") << QByteArray("/media/sub/../inside.bin") << 404;
        QTest::newRow("encoded dot-dot") << QByteArray("/media/%2e%2e/secret.txt") << 404;
        QTest::newRow("encoded dot-dot and slash") << QByteArray("/media/%2E%2E%2Fsecret.txt") << 404;
        QTest::newRow("encoded backslash") << QByteArray("/media/..%5Csecret.txt") << 404;
        // The secret's path begins with a slash, so the target has two in a row after "media".
        // Joining it to the folder must not turn it into an absolute path.
        QTest::newRow("absolute") << "/media/" + secret << 404;
        QTest::newRow("encoded absolute") << "/media/" + QUrl::toPercentEncoding(QString::fromLocal8Bit(secret)) << 404;
        QTest::newRow("link to a file outside") << QByteArray("/media/escape.bin") << 404;
        QTest::newRow("link to a folder outside") << QByteArray("/media/escdir/secret.txt") << 404;
        // Taken as a C string, the decoded name would end at the zero byte and name inside.bin,
        // which exists.
        QTest::newRow("encoded nul") << QByteArray("/media/inside.bin%00") << 404;
        QTest::newRow("empty") << QByteArray("/media/") << 404;
    }

    void paths() {
        QFETCH(QByteArray, target);
        QFETCH(int, status);

        RawConnection connection(m_private.port());
        const auto reply = connection.request("GET", target);
        QCOMPARE(reply.status, status);
        // Checked apart from the status, so an error answer that quoted the file's content would
        // fail too.
        QVERIFY(!reply.body.contains("top secret"));
    }

    // A body over the limit is refused as soon as its size is known, before it
    // is read, and the emulator goes on serving everyone else.
    void bodyLimit_data() {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");

        // 1048576 bytes, the same number the first row declares in its header.
        constexpr qsizetype kLimit = 1024 * 1024;
        // Frames a body as chunks of 64 KiB, each headed by its size in hexadecimal ("10000"). The
        // total is rounded up to whole chunks: 1 MiB gives 16 of them. Without the closing
        // zero-length chunk the body is unfinished, and a server that waits for its end would not
        // answer.
        const auto chunked = [](qsizetype total, bool last) {
            QByteArray body;
            const QByteArray piece(64 * 1024, 'x');
            for (qsizetype sent = 0; sent < total; sent += piece.size())
                body += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            return last ? body + "0\r\n\r\n" : body;
        };
        const QByteArray te = "Transfer-Encoding: chunked\r\n";
        // Playback-batch answers 400 to a body that is not its JSON: that is a body read whole.
        QTest::newRow("declared at the limit") << QByteArray("Content-Length: 1048576\r\n") << QByteArray(kLimit, 'x')
                                               << 400;
        // 32 MiB are declared and none sent, so the refusal can rest only on the header; an
        // emulator that waited for the body would leave the test to run out of time.
        QTest::newRow("declared over the limit, no body sent")
            << QByteArray("Content-Length: 33554432\r\n") << QByteArray() << 413;
        QTest::newRow("declared over the limit, body sent")
            << QByteArray("Content-Length: 2097152\r\n") << QByteArray(2 * kLimit, 'x') << 413;
        // Too large for a 64-bit integer, yet still a number: it has to count as over the limit
        // (413), not as unreadable (400) like the last row.
        QTest::newRow("declared beyond any number")
            << QByteArray("Content-Length: 99999999999999999999999\r\n") << QByteArray() << 413;
        QTest::newRow("chunks up to the limit") << te << chunked(kLimit, true) << 400;
        // 17 chunks, one more than the limit allows, and no closing chunk: the size has to be
        // added up as chunks arrive, and the answer given before the body ends.
        QTest::newRow("chunks growing past the limit, unfinished") << te << chunked(kLimit + 64 * 1024, false) << 413;
        // Chunk sizes are hexadecimal, so 200000 is 2097152 bytes, or 2 MiB. Only four bytes
        // follow, so the refusal has to come from the declared size.
        QTest::newRow("one chunk declared past the limit") << te << QByteArray("200000\r\nxxxx") << 413;
        QTest::newRow("length that is not a number") << QByteArray("Content-Length: 12abc\r\n") << QByteArray()
                                                     << 400;
    }

    void bodyLimit() {
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, body);
        QFETCH(int, status);

        RawConnection connection(m_emulator.port());
        const auto reply = connection.request("POST", "/api/v1/media/playback-batch", headers, body);
        QCOMPARE(reply.status, status);
        QVERIFY2(reply.body.contains("\"error\"") || reply.body.contains("\"code\""), reply.body);
        // Refused before the body was read, the connection cannot go on.
        if (status == 413) QVERIFY2(reply.head.contains("\r\nConnection: close\r\n"), reply.head);
        // Sent through the shared manager and so over another connection, since the one above may
        // have been closed.
        QCOMPARE(send(m_manager, m_emulator.apiBase() + QStringLiteral("/health")).status, 200);
    }

    // The log behind the playback test hooks keeps the latest requests only,
    // with long bodies cut, however many a client sends.
    void requestLogCap() {
        RawConnection connection(m_emulator.port());
        // Empties the log first: the positions checked below hold only if nothing from an earlier
        // test is in it.
        QCOMPARE(connection.request("DELETE", "/api/v1/_test/playback").status, 204);
        constexpr int kSent = 1005;
        for (int i = 0; i < kSent; ++i) {
            const QByteArray body = R"({"position_ms":)" + QByteArray::number(i) + '}';
            const auto reply = connection.request("POST", "/api/v1/media/m1/progress",
                                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n", body);
            QCOMPARE(reply.status, 204);
        }
        // The letters run through the alphabet in order, so a body cut at the wrong end or from
        // the middle would not equal its first 4096 bytes.
        QByteArray big(10000, 'a');
        for (qsizetype i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
        // This request is refused with 400 and still has to appear in the log, as its last entry.
        QCOMPARE(connection.request("POST", "/api/v1/media/m1/view", "Content-Length: 10000\r\n", big).status, 400);

        const auto reply = connection.request("GET", "/api/v1/_test/playback/requests");
        QCOMPARE(reply.status, 200);
        const Json log = json::parse(reply.body.toStdString())["data"];
        // 1005 progress requests and one view make 1006; with room for 1000 the first six,
        // positions 0 to 5, are gone. The front is then position 6, index 998 is position 6 + 998
        // = 1004, and the view stands at index 999.
        QCOMPARE(log.size(), size_t(1000));
        QCOMPARE(log.front()["body"].get<std::string>(), std::string(R"({"position_ms":6})"));
        QCOMPARE(log[998]["body"].get<std::string>(), std::string(R"({"position_ms":1004})"));
        QCOMPARE(QByteArray::fromStdString(log.back()["body"].get<std::string>()), big.left(4096));
        QCOMPARE(connection.request("DELETE", "/api/v1/_test/playback").status, 204);
    }

    // Media goes out a piece at a time: concurrent downloads of a large file
    // must not each hold the file in the emulator's memory, and still arrive whole.
    void concurrentDownloads() {
        const QString name = QStringLiteral("large.bin");
        QByteArray content(4 * 1024 * 1024, Qt::Uninitialized);
        // The fixed seed gives the same bytes on every run, and random bytes make a piece that is
        // lost, repeated or out of order show up in the comparison. fillRange counts 32-bit words,
        // hence the division by four.
        QRandomGenerator random(42);
        random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        QVERIFY(writeFile(m_tree.path() + QStringLiteral("/media/") + name, content));

        Emulator emulator; // of its own, so its peak memory is this test's
        QString error;
        {
            // A sanitized emulator would hold freed memory in quarantine
            // instead of reusing it, which reads as growth here; this one
            // reuses it at once, as an ordinary build does.
            const QByteArray inherited = qgetenv("ASAN_OPTIONS");
            // The emulator inherits the environment at its start, so the variable has to be set
            // before that. Options already there are kept, with the new ones joined on by a colon.
            qputenv("ASAN_OPTIONS", inherited + (inherited.isEmpty() ? "" : ":") +
                                        "quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
            // The outcome is only checked once the environment has been put back: QVERIFY2 returns
            // from the function on failure, and doing so earlier would leave the changed variable
            // to the tests that follow.
            const bool started = emulator.start({.mediaDir = m_tree.path() + QStringLiteral("/media")}, &error);
            if (inherited.isEmpty()) qunsetenv("ASAN_OPTIONS");
            else qputenv("ASAN_OPTIONS", inherited);
            QVERIFY2(started, qPrintable(error));
        }
        // One small download before measuring, so that memory the emulator takes for its first
        // request counts towards the starting value and not as growth.
        QCOMPARE(RawConnection(emulator.port()).request("GET", "/media/inside.bin").status, 200);
        const qint64 before = peakMemoryKiB(emulator.processId());
        // Zero or -1 means that the peak could not be read, in which case the growth computed
        // below would mean nothing.
        QVERIFY(before > 0);

        // All ask at once; the answers are then read one after the other, so
        // every download but one waits on a client that is not reading.
        constexpr int kClients = 50;
        std::vector<std::unique_ptr<RawConnection>> clients;
        for (int i = 0; i < kClients; ++i) {
            // Held by pointer because a QTcpSocket can be neither copied nor moved, which the
            // vector would need when it grows.
            clients.push_back(std::make_unique<RawConnection>(emulator.port()));
            QVERIFY(clients.back()->send("GET", "/media/" + name.toLatin1()));
        }
        for (const auto &client : clients) {
            const auto reply = client->receive("GET");
            QCOMPARE(reply.status, 200);
            QVERIFY(reply.body == content);
        }

        const qint64 growthMiB = (peakMemoryKiB(emulator.processId()) - before) / 1024;
        qInfo() << "emulator peak memory grew by" << growthMiB << "MiB for" << kClients << "downloads of 4 MiB";
        // Holding the file once for each client would take 50 x 4 = 200 MiB, well over this limit.
        // The peak does not fall again when memory is freed, so reading it after the downloads
        // still shows the highest point during them.
        QVERIFY2(growthMiB < 64, qPrintable(QString::number(growthMiB)));
    }

    void tls_data() {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("emulator certificate trusted") << true;
        QTest::newRow("system trust only") << false;
    }

    void tls() {
        QFETCH(bool, trusted);
        // An empty address would mean that the emulator runs without TLS, and the row that expects
        // a failure would then fail for the wrong reason.
        QVERIFY(!m_emulator.tlsBaseUrl().isEmpty());

        QNetworkAccessManager manager; // no connection shared with the other row
        manager.setTransferTimeout(kNetworkTimeoutMs);
        QNetworkRequest request{QUrl(m_emulator.tlsBaseUrl() + QStringLiteral("/api/v1/health"))};
        // The other row keeps the default configuration, which does not know the emulator's
        // certificate; the handshake must then fail before any answer is delivered.
        if (trusted) request.setSslConfiguration(vel::test::emulatorSslConfiguration());
        const HttpReply reply = vel::test::waitForOrThrow(sendAsync(&manager, request, false));
        if (trusted) {
            QCOMPARE(reply.error, QNetworkReply::NoError);
            QCOMPARE(reply.status, 200);
            QCOMPARE(reply.body, QByteArray(R"({"status":"ok"})"));
            // Media streams through the encryption as it does in the clear.
            request.setUrl(QUrl(m_emulator.tlsBaseUrl() + QStringLiteral("/media/video_720p.mp4")));
            const HttpReply media = vel::test::waitForOrThrow(sendAsync(&manager, request, false));
            QCOMPARE(media.status, 200);
            QVERIFY(media.body == fileBytes(sampleMedia(QStringLiteral("video_720p.mp4"))));
        } else {
            QCOMPARE(reply.error, QNetworkReply::SslHandshakeFailedError);
            QVERIFY(reply.body.isEmpty());
        }
    }

    // Clients that connect to the TLS port and never start a handshake, whether
    // they hang up or stay, must not shut it for everyone else or hold it up
    // until their handshake time is over; the ones that stay are dropped then.
    void tlsSilentClients() {
        // Long enough for one real handshake on a loaded machine under a
        // sanitizer; a listener held up by a silent client until its
        // handshake time ran out would still miss the request's limit below.
        constexpr int kHandshakeTimeoutMs = 10000;
        Emulator emulator;
        QString error;
        QVERIFY2(emulator.start({.tls = true,
                                 .extraArguments = {"--tls-handshake-timeout", QString::number(kHandshakeTimeoutMs)}},
                                &error),
                 qPrintable(error));
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < 40; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, emulator.tlsPort());
            // Waits for the TCP connection only; no TLS byte is sent, so on the emulator's side
            // each of these stands at the start of a handshake.
            QVERIFY(socket->waitForConnected(kNetworkTimeoutMs));
            silent.push_back(std::move(socket));
        }
        // Destroying a socket closes its connection. 30 of the 40 go this way, and the 10 left
        // stay open and silent.
        silent.erase(silent.begin(), silent.begin() + 30); // these hang up without a word

        QNetworkAccessManager manager;
        // 10000 * 3 / 4 = 7500 ms, which has to stay below the handshake time: a request that had
        // to wait for a silent client to be dropped is aborted first and fails the test.
        manager.setTransferTimeout(kHandshakeTimeoutMs * 3 / 4);
        QNetworkRequest request{QUrl(emulator.tlsBaseUrl() + QStringLiteral("/api/v1/health"))};
        request.setSslConfiguration(vel::test::emulatorSslConfiguration());
        const HttpReply reply = vel::test::waitForOrThrow(sendAsync(&manager, request, false));
        QCOMPARE(reply.error, QNetworkReply::NoError);
        QCOMPARE(reply.status, 200);

        for (const auto &socket : silent) {
            // The state is checked first because the emulator may have dropped the socket while
            // the request above ran the event loop, and waitForDisconnected returns false on a
            // socket that is already unconnected.
            QVERIFY(socket->state() == QAbstractSocket::UnconnectedState ||
                    socket->waitForDisconnected(kNetworkTimeoutMs));
        }
    }

    // The listeners are bound to the loopback address, not to every interface.
    void loopbackOnly() {
        QHostAddress other;
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            // With several such addresses the last one is used; any of them would reach a listener
            // bound to every interface.
            if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol) other = address;
        }
        if (other.isNull()) QSKIP("this machine has no non-loopback IPv4 address");
        for (quint16 port : {m_emulator.port(), m_emulator.tlsPort()}) {
            QTcpSocket socket;
            socket.connectToHost(other, port);
            // Both a refusal and a timeout count as not connected. The plain and the TLS port are
            // tried in turn, as each has a listener of its own.
            QVERIFY2(!socket.waitForConnected(kNetworkTimeoutMs), qPrintable(other.toString()));
        }
    }

    // Apart from the missing data folder, which has to be built without it, rows extend or change
    // a valid set of folders so that one fault is left to cause the refusal. The timeout row, for
    // instance, passes a real certificate and key.
    void badArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        const QString data = vel::test::tempRoot() + QStringLiteral("/bad-arguments");
        const QString media = vel::test::mediaPath();
        const QStringList base{QStringLiteral("--data"), data, QStringLiteral("--media"), media};
        QTest::newRow("TLS without certificate and key") << (base + QStringList{"--tls-port", "0"});
        QTest::newRow("TLS with a missing certificate")
            << (base + QStringList{"--tls-port", "0", "--cert", data + "/none.pem", "--key",
                                   vel::test::emulatorKeyPath()});
        QTest::newRow("TLS handshake timeout not a number")
            << (base + QStringList{"--tls-port", "0", "--cert", vel::test::emulatorCertificatePath(), "--key",
                                   vel::test::emulatorKeyPath(), "--tls-handshake-timeout", "soon"});
        // One past 65535, the highest port 16 bits can hold; cut down to 16 bits it would turn
        // into 0.
        QTest::newRow("port out of range") << (base + QStringList{"--port", "65536"});
        QTest::newRow("missing media folder")
            << QStringList{"--data", data, "--media", data + QStringLiteral("/no-such-folder")};
        QTest::newRow("no data folder") << QStringList{"--media", media};
    }

    void badArguments() {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(vel::test::emulatorBinary(), arguments);
        // An emulator that accepted the arguments would go on serving and not exit, so the wait
        // running out is a failure as well.
        QVERIFY(process.waitForFinished(kNetworkTimeoutMs));
        QVERIFY(process.exitCode() != 0);
        QVERIFY(!process.readAllStandardOutput().contains("listening"));
        // The refusal has to give some reason on standard error; the wording is left open.
        QVERIFY(!process.readAllStandardError().isEmpty());
    }

private:
    // VmHWM of a process: the most memory it has held at once.
    static qint64 peakMemoryKiB(qint64 pid) {
        // The /proc file system is Linux's; where it is missing this returns -1, and the caller's
        // check fails.
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            // The line reads like "VmHWM:    5120 kB": the six characters of the name are cut off,
            // the padding trimmed, and the part before the space is the number, here 5120.
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

    // The length an MP4 file's movie header gives, in seconds; -1 without one.
    static double mp4Seconds(const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return -1;
        // Only the first 1 MiB is read, so a file whose movie header comes after its media data
        // gives -1.
        const QByteArray head = file.read(1 << 20); // the header stands at the front
        const qsizetype at = head.indexOf("mvhd");
        // Reading goes up to 36 bytes past the tag in the longer layout (28 + 8), so this one
        // check covers both and keeps head.at() within bounds.
        if (at < 0 || head.size() < at + 36) return -1;
        // MP4 stores numbers with the highest byte first: 00 00 03 E8 becomes 3 * 256 + 232 =
        // 1000.
        const auto number = [&](qsizetype from, int bytes) {
            quint64 n = 0;
            for (int i = 0; i < bytes; ++i) n = (n << 8) | quint8(head.at(from + i));
            return n;
        };
        // The byte after the four-letter tag is the header's version. Version 1 stores its two
        // dates and the duration in 8 bytes each instead of 4, which moves the time scale from
        // offset 16 to 24 and the duration from 20 to 28.
        const bool wide = head.at(at + 4) == 1;
        const quint64 scale = number(at + (wide ? 24 : 16), 4);
        const quint64 length = number(at + (wide ? 28 : 20), wide ? 8 : 4);
        // The duration counts units of the time scale: 200000 at a scale of 1000 is 200 s. A scale
        // of zero counts as no length and avoids the division.
        return scale == 0 ? -1 : double(length) / double(scale);
    }
    // Where the last cue of a WebVTT text ends, in seconds.
    static double lastCueEndSeconds(const QByteArray &vtt) {
        // Only end times with an hours field match; WebVTT also allows cues without one, and those
        // are passed over.
        static const QRegularExpression end(QStringLiteral("--> (\\d+):(\\d\\d):(\\d\\d)\\.(\\d{3})"));
        double last = -1;
        for (auto it = end.globalMatch(QString::fromUtf8(vtt)); it.hasNext();) {
            const auto m = it.next();
            // Each match overwrites the one before, so the result is the last cue in the text, not
            // the latest time. An end of 00:03:05.250 gives 180 + 5 + 0.25 = 185.25.
            last = m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt() +
                   m.captured(4).toInt() / 1000.0;
        }
        return last;
    }

    // Replaces what the file held. The file is closed on return, which writes out what is still
    // buffered, so a request sent afterwards sees the new content.
    static bool writeFile(const QString &path, const QByteArray &content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }

    QTemporaryDir m_tree; // outlives m_private, which serves from it
    Emulator m_emulator;  // sample media, with TLS
    Emulator m_private;   // a media folder of this test's own
    // Shared by the tests, so connections may be reused from one request to the next. Declared
    // last and so destroyed first, while both emulators are still there.
    QNetworkAccessManager m_manager;
};

VEL_TEST_MAIN_CORE(TestServiceEmulator)
#include "tst_service_emulator.moc"
