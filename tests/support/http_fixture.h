#pragma once
// A loopback HTTP/1.1 server whose answers a test scripts request by request:
// status, headers, body, and how the body is sent (at once, one byte at a
// time, or never finished). It records every request with its headers in the
// order they arrived, so header rules can be checked on the wire.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpSocket;

namespace vel::test {

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct ScriptedReply {
    int status = 200;
    QByteArray reason; // empty: the standard phrase
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    enum class Mode { Whole, Drip, Stall, Drop } mode = Mode::Whole;
    int dripIntervalMs = 1000;
    // Whole only: the Content-Length sent, when it should differ from the
    // body's (a server that promises more than it sends).
    std::optional<qint64> contentLength;
    // Whole only: sends this much of the body and no more; -1: all of it.
    qint64 sendBytes = -1;
    // Whole only: closes the connection once the bytes are out.
    bool closeAfter = false;
    // Whole only: the body goes as one chunk of the chunked coding, with no
    // Content-Length, so only the body itself says where it ends.
    bool chunked = false;
    // Whole only: neither a Content-Length nor the chunked coding; the
    // connection is closed after the bytes sent, and that close alone ends
    // the body.
    bool lengthless = false;

    static ScriptedReply json(int status, const QByteArray &body);
    static ScriptedReply text(int status, const QByteArray &body);
};

class HttpFixture : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest &, int index)>;
    explicit HttpFixture(QObject *parent = nullptr);
    ~HttpFixture() override;

    // Listens on `port`, by default a free one.
    bool start(quint16 port = 0);
    // An outage: stops listening and cuts every open connection, so the host
    // refuses until start(port()) listens on the same port again.
    void stop();
    quint16 port() const { return m_port; }
    QUrl baseUrl() const; // http://127.0.0.1:PORT
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const QList<RecordedRequest> &requests() const { return m_requests; }
    int count() const { return static_cast<int>(m_requests.size()); }

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const RecordedRequest &request);

    QTcpServer m_server;
    quint16 m_port = 0;
    Handler m_handler;
    QList<RecordedRequest> m_requests;
};

} // namespace vel::test
