#pragma once
// A loopback media server that a test can take away and bring back on the
// same port, as a streaming service goes down and comes up again: while down
// it refuses connections and has dropped every open one. Files are served
// from one folder with byte ranges. A stream can be held at a byte offset,
// as a slow network would, so a test knows how far the player got before
// the service went away.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <limits>

class QTcpSocket;

namespace vel::test {

class OutageMediaServer : public QObject {
    Q_OBJECT
public:
    explicit OutageMediaServer(QString folder, QObject *parent = nullptr);
    ~OutageMediaServer() override;

    bool start();
    QUrl url(const QString &file) const;

    // Bytes of a file past `offset` are not sent until the service goes down
    // and comes back; the connection stays open meanwhile.
    void holdFrom(qint64 offset) { m_holdFrom = offset; }
    // Refuses new connections and drops the open ones.
    void goDown();
    // Listens again on the same port; nothing is held any more.
    bool comeBack();
    bool isUp() const { return m_server.isListening(); }

    // The first byte each request asked for, in order.
    const QList<qint64> &rangeStarts() const { return m_rangeStarts; }

private:
    struct Stream;
    void onConnection();
    void onReadable(QTcpSocket *socket);
    void pump(QTcpSocket *socket);

    QString m_folder;
    QTcpServer m_server;
    quint16 m_port = 0;
    qint64 m_holdFrom = std::numeric_limits<qint64>::max();
    QList<qint64> m_rangeStarts;
    QList<QTcpSocket *> m_sockets;
};

} // namespace vel::test
