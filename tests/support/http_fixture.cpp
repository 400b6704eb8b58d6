/*
 * Runs a scripted HTTP/1.1 server on the Qt event loop. A new socket feeds its bytes to
 * onReadable, which cuts complete requests out of a per-socket buffer, records each one and hands
 * it to respond; that asks the handler for a ScriptedReply and writes it out according to its
 * mode. Nothing here blocks, so a test has to keep the event loop turning for requests to be read
 * and answered.
 */
#include "support/http_fixture.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace vel::test {

QByteArray RecordedRequest::header(const QByteArray &name) const {
    // The first match wins when a name was sent twice. An absent header gives the same empty value
    // as an empty one; hasHeader tells the two apart.
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

ScriptedReply ScriptedReply::json(int status, const QByteArray &body) {
    ScriptedReply r;
    r.status = status;
    r.headers = {{"Content-Type", "application/json"}};
    r.body = body;
    return r;
}

ScriptedReply ScriptedReply::text(int status, const QByteArray &body) {
    ScriptedReply r;
    r.status = status;
    r.headers = {{"Content-Type", "text/plain"}};
    r.body = body;
    return r;
}

namespace {
QByteArray standardReason(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 206: return "Partial Content";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}
} // namespace

HttpFixture::HttpFixture(QObject *parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &HttpFixture::onConnection);
}

HttpFixture::~HttpFixture() = default;

bool HttpFixture::start(quint16 port) {
    if (!m_server.listen(QHostAddress::LocalHost, port)) return false;
    // With port 0 the system picks the port, so the real one is read back. stop() leaves m_port as
    // it is, which is what lets start(port()) return to it.
    m_port = m_server.serverPort();
    return true;
}

void HttpFixture::stop() {
    m_server.close();
    for (QTcpSocket *socket : findChildren<QTcpSocket *>()) socket->abort();
}

QUrl HttpFixture::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void HttpFixture::onConnection() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // A pending socket starts out as the server's child; moving it under the fixture is what
        // lets stop() find it with findChildren.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpFixture::onReadable(QTcpSocket *socket) {
    // TCP may split a request anywhere, so the unfinished tail of the last read is kept on the
    // socket and put in front of the new bytes.
    QByteArray buffer = socket->property("vel_buffer").toByteArray() + socket->readAll();
    while (true) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) break;
        RecordedRequest req;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.target = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            req.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
        }
        // With "Content-Length: 5" and three body bytes in, the loop stops before removing
        // anything, and the head is parsed again on the next read. Requests sent back to back are
        // answered in turn by the same loop.
        if (buffer.size() < end + 4 + length) break;
        req.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        m_requests.append(req);
        respond(socket, req);
    }
    socket->setProperty("vel_buffer", buffer);
}

void HttpFixture::respond(QTcpSocket *socket, const RecordedRequest &request) {
    // onReadable appends the request before calling this, so the first one gets index 0. The count
    // runs on across connections and restarts.
    const int index = static_cast<int>(m_requests.size()) - 1;
    const ScriptedReply reply = m_handler ? m_handler(request, index) : ScriptedReply::json(200, "{}");
    if (reply.mode == ScriptedReply::Mode::Drop) {
        // abort() emits disconnected, which only schedules the socket's deletion, so onReadable
        // can still use the pointer after this returns.
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                      (reply.reason.isEmpty() ? standardReason(reply.status) : reply.reason) + "\r\n";
    for (const auto &[k, v] : reply.headers) head += k + ": " + v + "\r\n";
    if (reply.chunked && reply.mode == ScriptedReply::Mode::Whole) {
        socket->write(head + "Transfer-Encoding: chunked\r\n\r\n");
        // Chunk sizes are hexadecimal: 26 bytes are announced as "1a". An empty body must skip
        // this, as a chunk of size 0 is itself the end marker.
        if (!reply.body.isEmpty()) socket->write(QByteArray::number(reply.body.size(), 16) + "\r\n" + reply.body + "\r\n");
        socket->write("0\r\n\r\n");
        if (reply.closeAfter) socket->disconnectFromHost();
        return;
    }
    if (reply.lengthless && reply.mode == ScriptedReply::Mode::Whole) {
        socket->write(head + "\r\n");
        socket->write(reply.sendBytes < 0 ? reply.body : reply.body.left(reply.sendBytes));
        // Unlike abort(), this lets the queued bytes go out before the connection closes.
        socket->disconnectFromHost();
        return;
    }
    // Stall and Drip also come through here, whatever their chunked and lengthless flags say. A
    // contentLength of 100 over a 10-byte body leaves the client waiting for 90 more.
    head += "Content-Length: " + QByteArray::number(reply.contentLength.value_or(reply.body.size())) + "\r\n\r\n";
    socket->write(head);
    switch (reply.mode) {
    case ScriptedReply::Mode::Whole:
        socket->write(reply.sendBytes < 0 ? reply.body : reply.body.left(reply.sendBytes));
        if (reply.closeAfter) socket->disconnectFromHost();
        break;
    case ScriptedReply::Mode::Stall: break; // the body never comes
    case ScriptedReply::Mode::Drip: {
        auto *timer = new QTimer(socket);
        QPointer<QTcpSocket> guard(socket);
        // The first byte goes out after one interval, not at once: three bytes at 1000 ms leave at
        // about 1, 2 and 3 s, and the fourth tick stops the timer.
        auto sent = std::make_shared<qsizetype>(0);
        const QByteArray body = reply.body;
        connect(timer, &QTimer::timeout, socket, [guard, timer, sent, body] {
            if (!guard || *sent >= body.size()) {
                timer->stop();
                return;
            }
            guard->write(body.mid((*sent)++, 1));
        });
        timer->start(reply.dripIntervalMs);
        break;
    }
    case ScriptedReply::Mode::Drop: break;
    }
}

} // namespace vel::test
