#pragma once
// Sits in front of QHttpServer on one connection. QHttpServer 6.4 reads a
// request's whole body into memory, with no limit, before it routes it, so one
// large upload stalls and swells the whole emulator. The guard follows the HTTP
// framing of what arrives and refuses a body over kMaxRequestBodyBytes with 413
// as soon as its size is known: from Content-Length once the headers are in, or
// as the chunks of a chunked body add up.
//
// It must see every byte before QHttpServer does. It connects to readyRead
// before the server does, so it runs first on each signal, and peeks at what is
// available; the server then reads all of it (one readAll per readyRead), so
// the next signal brings only bytes the guard has not seen.

#include <QByteArray>
#include <QList>
#include <QObject>

#include <string_view>

class QTcpSocket;

namespace vel::emulator {

inline constexpr qint64 kMaxRequestBodyBytes = 1024 * 1024;

class RequestGuard final : public QObject {
public:
    // Before the socket is handed to the HTTP server. The guard is the socket's child.
    static void attach(QTcpSocket *socket);

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Refused };
    enum class Line { Complete, Partial, TooLong };

    explicit RequestGuard(QTcpSocket *socket);

    void onReadyRead();
    // Follows the framing through `data`; stops at a refusal.
    void follow(QByteArrayView data);
    // Moves `data` into m_line up to a line feed; a complete line is left in
    // m_line without its CR LF.
    Line readLine(QByteArrayView &data, qsizetype limit);
    void endHead();
    void endChunkSize();
    // Answers `status` with a JSON error, takes the connection from the HTTP
    // server and closes it after a short drain.
    void refuse(int status, std::string_view code, std::string_view message);

    QTcpSocket *m_socket;
    State m_state = State::Head;
    QByteArray m_line;        // the line being read
    QList<QByteArray> m_head; // request line and headers so far
    qsizetype m_headBytes = 0;
    qint64 m_left = 0;      // of the body or the current chunk
    qint64 m_bodyBytes = 0; // of a chunked body so far
};

} // namespace vel::emulator
