// Answers far larger than any the service gives, for the API client's answer
// limit. The body goes out only as fast as the client reads it, so how much
// of it was sent shows whether the client hung up early or read it all.
//
// Test hooks, not part of the service's API:
//   GET    /api/v1/_test/oversized?bytes=N&framing=length|chunked[&shape=…]
//          200, a JSON text of N bytes in all; "length" declares
//          Content-Length N, "chunked" sends it in chunks without one. The
//          shape: "text" (the default) {"data":"xxx…"}; "objects" a list of
//          empty objects [{},{},…], which swells a hundredfold once built;
//          "records" a list of catalog-like records, as large answers are
//   GET    /api/v1/_test/oversized/log  {"data":[{"framing","bytes","sent",
//          "ended"}]}: per answer, the body bytes handed to the socket, and
//          whether it is over (all sent, or the client closed the connection)
//   DELETE /api/v1/_test/oversized  forgets the log

#include "emulator_http.h"
#include "emulator_routes.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrlQuery>

#include <algorithm>
#include <memory>
#include <vector>

namespace vel::emulator {
namespace {

struct OversizedAnswer {
    QString framing;
    qint64 bytes = 0;
    QString shape;
    qint64 sent = 0;
    bool ended = false;
};

// One element of a list shape, its trailing comma included.
QByteArray listElement(const QString &shape) {
    if (shape == QLatin1String("objects")) return QByteArrayLiteral("{},");
    return QByteArrayLiteral(
        "{\"id\":\"m12345\",\"title\":\"Midnight Circuit\",\"kind\":\"movie\",\"artwork_url\":"
        "\"https://cdn.example/a/m12345.jpg\",\"duration_ms\":5400000,\"year\":2021,"
        "\"genres\":[\"drama\",\"sci-fi\"],\"rating\":7.8},");
}

std::vector<std::shared_ptr<OversizedAnswer>> &oversizedLog() {
    static std::vector<std::shared_ptr<OversizedAnswer>> log;
    return log;
}

// Writes the body a chunk at a time, topping the socket's buffer up only as
// it drains. The stream is the socket's child: a client that hangs up ends it.
class OversizedStream final : public QObject {
public:
    static void start(QTcpSocket *socket, std::shared_ptr<OversizedAnswer> answer) {
        auto *stream = new OversizedStream(socket, std::move(answer));
        stream->pump();
    }
    ~OversizedStream() override { m_answer->ended = true; }

private:
    static constexpr qint64 kChunkBytes = 64 * 1024;

    OversizedStream(QTcpSocket *socket, std::shared_ptr<OversizedAnswer> answer)
        : QObject(socket), m_socket(socket), m_tls(qobject_cast<QSslSocket *>(socket)), m_answer(std::move(answer)),
          m_chunked(m_answer->framing == QLatin1String("chunked")) {
        connect(socket, &QIODevice::bytesWritten, this, &OversizedStream::pump);
        if (m_tls) connect(m_tls, &QSslSocket::encryptedBytesWritten, this, &OversizedStream::pump);
    }

    // Body bytes [from, from + length) of a list: "[", blanks that make up
    // the length, the elements, the last one closing the list.
    QByteArray listBytes(qint64 from, qint64 length) const {
        const QByteArray element = listElement(m_answer->shape);
        const qint64 pad = (m_answer->bytes - 1) % element.size();
        QByteArray out(length, ' ');
        for (qint64 at = from; at < from + length; ++at) {
            if (at == 0) out[at - from] = '[';
            else if (at == m_answer->bytes - 1) out[at - from] = ']';
            else if (at > pad) out[at - from] = element[(at - 1 - pad) % element.size()];
        }
        return out;
    }

    // Body bytes [from, from + length): the object's head, "x"s, its tail.
    QByteArray bodyBytes(qint64 from, qint64 length) const {
        if (m_answer->shape != QLatin1String("text")) return listBytes(from, length);
        static const QByteArray head = QByteArrayLiteral("{\"data\":\"");
        static const QByteArray tail = QByteArrayLiteral("\"}");
        const qint64 tailFrom = m_answer->bytes - tail.size();
        QByteArray out(length, 'x');
        for (qint64 at = from; at < std::min<qint64>(from + length, head.size()); ++at) out[at - from] = head[at];
        for (qint64 at = std::max(from, tailFrom); at < from + length; ++at) out[at - from] = tail[at - tailFrom];
        return out;
    }

    void pump() {
        while (m_answer->sent < m_answer->bytes && queued() < kChunkBytes) {
            const qint64 length = std::min(kChunkBytes, m_answer->bytes - m_answer->sent);
            const QByteArray data = bodyBytes(m_answer->sent, length);
            if (m_chunked) m_socket->write(QByteArray::number(length, 16) + "\r\n" + data + "\r\n");
            else m_socket->write(data);
            m_answer->sent += length;
        }
        if (m_answer->sent < m_answer->bytes) return;
        if (m_chunked) m_socket->write(QByteArrayLiteral("0\r\n\r\n"));
        deleteLater();
    }

    qint64 queued() const { return m_socket->bytesToWrite() + (m_tls ? m_tls->encryptedBytesToWrite() : 0); }

    QTcpSocket *m_socket;
    QSslSocket *m_tls;
    std::shared_ptr<OversizedAnswer> m_answer;
    bool m_chunked;
};

void serveOversized(const QHttpServerRequest &request, QHttpServerResponder &responder) {
    const QUrlQuery query(request.url());
    bool numeric = false;
    const qint64 bytes = query.queryItemValue(QStringLiteral("bytes")).toLongLong(&numeric);
    const QString framing = query.queryItemValue(QStringLiteral("framing"));
    const QString shape = query.hasQueryItem(QStringLiteral("shape")) ? query.queryItemValue(QStringLiteral("shape"))
                                                                       : QStringLiteral("text");
    const bool knownShape = shape == QLatin1String("text") || shape == QLatin1String("objects") ||
                            shape == QLatin1String("records");
    if (!numeric || bytes < 11 || (framing != QLatin1String("length") && framing != QLatin1String("chunked")) ||
        !knownShape || (shape != QLatin1String("text") && bytes < 1 + listElement(shape).size())) {
        writeError(responder, request, StatusCode::BadRequest, "VALIDATION_ERROR");
        return;
    }
    auto answer = std::make_shared<OversizedAnswer>(OversizedAnswer{framing, bytes, shape});
    oversizedLog().push_back(answer);
    const QByteArray json = QByteArrayLiteral("application/json");
    if (framing == QLatin1String("length")) {
        writeResponse(responder, request, StatusCode::Ok, {{QByteArrayLiteral("Content-Type"), json}}, {}, bytes);
    } else {
        responder.writeStatusLine(StatusCode::Ok);
        responder.writeHeader(QByteArrayLiteral("Content-Type"), json);
        responder.writeHeader(QByteArrayLiteral("Transfer-Encoding"), QByteArrayLiteral("chunked"));
        // Ends the header block; the chunks follow on the socket.
        responder.writeBody(QByteArray());
    }
    OversizedStream::start(responder.socket(), std::move(answer));
}

} // namespace

void registerOversizedRoutes(QHttpServer &server, EmulatorContext &) {
    using Method = QHttpServerRequest::Method;
    server.route(QStringLiteral("/api/v1/_test/oversized"), Method::Get,
                 [](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     serveOversized(request, responder);
                 });
    server.route(QStringLiteral("/api/v1/_test/oversized/log"), Method::Get, [] {
        Json data = Json::array();
        for (const auto &answer : oversizedLog())
            data.push_back(Json{{"framing", answer->framing.toStdString()},
                                {"bytes", answer->bytes},
                                {"sent", answer->sent},
                                {"ended", answer->ended}});
        return jsonResponse(Json{{"data", std::move(data)}});
    });
    server.route(QStringLiteral("/api/v1/_test/oversized"), Method::Delete, [] {
        oversizedLog().clear();
        return QHttpServerResponse(StatusCode::NoContent);
    });
}

} // namespace vel::emulator
