/*
 * Serves files from one folder over loopback HTTP, one request per connection. The readyRead
 * handler gathers the request head, opens the file at the requested offset and writes the response
 * head; pump then feeds the body, called again each time the socket reports bytes written. The
 * hold offset is shared by all streams and read on every pass of pump, while m_port outlives an
 * outage so that comeBack can listen where start did.
 */
#include "support/outage_media_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

namespace vel::test {

namespace {

constexpr qint64 kChunk = 64 * 1024;

// The first byte of "Range: bytes=N-"; 0 without one.
qint64 rangeStart(const QByteArray &head) {
    for (const QByteArray &line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.toLower().startsWith("range:")) continue;
        const qsizetype eq = trimmed.indexOf('=');
        const qsizetype dash = trimmed.indexOf('-', eq);
        // "bytes=500-999" gives 500, and the end is not used. "bytes=-500" has nothing between the
        // two signs, so the conversion fails and the result is 0.
        if (eq < 0 || dash < 0) return 0;
        bool ok = false;
        const qint64 start = trimmed.mid(eq + 1, dash - eq - 1).trimmed().toLongLong(&ok);
        return ok ? start : 0;
    }
    return 0;
}

} // namespace

// One connection's progress. A null file means that no request has been accepted yet, which both
// the readyRead handler and pump test for.
struct OutageMediaServer::Stream {
    QByteArray head;
    std::unique_ptr<QFile> file;
    qint64 next = 0;
    qint64 end = 0; // one past the last byte to send
};

OutageMediaServer::OutageMediaServer(QString folder, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)) {
    connect(&m_server, &QTcpServer::newConnection, this, &OutageMediaServer::onConnection);
}

// The sockets' handlers use this object's members, so they are disconnected while those members
// still exist.
OutageMediaServer::~OutageMediaServer() { goDown(); }

bool OutageMediaServer::start() {
    if (!m_server.listen(QHostAddress::LocalHost, 0)) return false;
    m_port = m_server.serverPort();
    return true;
}

QUrl OutageMediaServer::url(const QString &file) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(file));
}

void OutageMediaServer::goDown() {
    m_server.close();
    const QList<QTcpSocket *> sockets = m_sockets;
    m_sockets.clear();
    for (QTcpSocket *socket : sockets) {
        // Must come before abort(), whose disconnected signal would otherwise run the handler that
        // edits m_sockets and schedules the deletion a second time.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

bool OutageMediaServer::comeBack() {
    // Lifting the hold wakes no stream by itself, since pump runs only on a new request or on
    // written bytes. A client cut off at the hold has to connect again.
    m_holdFrom = std::numeric_limits<qint64>::max();
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, m_port);
}

void OutageMediaServer::onConnection() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_sockets.append(socket);
        auto stream = std::make_shared<Stream>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, stream] {
            if (stream->file) return; // one request per connection
            stream->head += socket->readAll();
            if (!stream->head.contains("\r\n\r\n")) return;
            const QList<QByteArray> requestLine = stream->head.left(stream->head.indexOf('\r')).split(' ');
            const QString name = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)).mid(1) : QString();
            // Only the last path component counts: a request for "/a/b.mp4" looks up "b.mp4"
            // directly in the folder.
            const QFileInfo info(QDir(m_folder).filePath(QFileInfo(name).fileName()));
            if (name.isEmpty() || !info.isFile()) {
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            const qint64 size = info.size();
            const qint64 start = std::min(rangeStart(stream->head), size);
            m_rangeStarts.append(start);
            stream->file = std::make_unique<QFile>(info.filePath());
            if (!stream->file->open(QIODevice::ReadOnly) || !stream->file->seek(start)) {
                socket->abort();
                return;
            }
            stream->next = start;
            stream->end = size;
            QByteArray head = start > 0 ? QByteArrayLiteral("HTTP/1.1 206 Partial Content\r\n")
                                        : QByteArrayLiteral("HTTP/1.1 200 OK\r\n");
            head += "Content-Type: video/mp4\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
            head += "Content-Length: " + QByteArray::number(size - start) + "\r\n";
            if (start > 0)
                head += "Content-Range: bytes " + QByteArray::number(start) + '-' + QByteArray::number(size - 1) + '/' +
                        QByteArray::number(size) + "\r\n";
            socket->write(head + "\r\n");
            // The property holds a bare pointer. The shared_ptr captured by the readyRead handler
            // owns the stream, so the stream lasts as long as that connection to the signal.
            socket->setProperty("velStream", QVariant::fromValue(static_cast<void *>(stream.get())));
            pump(socket);
        });
        // Before the property is set, pump finds a null stream and returns, so this can be
        // connected ahead of the request.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_sockets.removeOne(socket);
            socket->deleteLater();
        });
    }
}

// Keeps about one chunk queued, so a held stream stops where it is held.
void OutageMediaServer::pump(QTcpSocket *socket) {
    auto *stream = static_cast<Stream *>(socket->property("velStream").value<void *>());
    if (!stream || !stream->file) return;
    while (socket->bytesToWrite() < kChunk) {
        // With a hold at 100000, the first read takes 65536 bytes and the next 34464; then next
        // equals the limit and the loop stops. As next is still short of end, the socket stays
        // open.
        const qint64 limit = std::min(stream->end, m_holdFrom);
        if (stream->next >= limit) break;
        const QByteArray chunk = stream->file->read(std::min(kChunk, limit - stream->next));
        if (chunk.isEmpty()) break;
        socket->write(chunk);
        stream->next += chunk.size();
    }
    // Both conditions matter: the last chunk may be read long before it has left the queue. An
    // empty file also closes here, once its head is written.
    if (stream->next >= stream->end && socket->bytesToWrite() == 0) socket->disconnectFromHost();
}

} // namespace vel::test
