/*
 * Runs on the event loop of the thread that created it, so a client that blocks that thread gets
 * no reply. A connection goes to serve(), which gathers bytes until the request is whole, records
 * path and body at the same index, then replies and closes.
 */
#pragma once
// A one-request-at-a-time HTTP server on a free local port: it keeps every
// request body and answers with a chosen status.
#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class StubServer : public QObject
{
public:
    // Read when a reply is built, so a change applies to the next completed request.
    int status = 200;
    QList<QByteArray> bodies;
    QList<QByteArray> paths;

    StubServer()
    {
        // Port 0 lets the system pick the port, which url() reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                serve(s);
        });
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/cgi-bin/macherror.cgi").arg(m_server.serverPort());
    }

private:
    void serve(QTcpSocket* s)
    {
        auto* buffer = new QByteArray;
        connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
            delete buffer;
            s->deleteLater();
        });
        // May fire several times per request, so partial input waits in the buffer.
        connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
            buffer->append(s->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            // 15 is the length of "content-length:"; without that header the body counts as empty.
            const int length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
            if (buffer->size() < end + 4 + length)
                return;
            // "POST /a HTTP/1.1" yields "/a".
            paths << buffer->left(buffer->indexOf("\r\n")).split(' ').value(1);
            bodies << buffer->mid(end + 4, length);
            s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            s->disconnectFromHost();
        });
    }
    QTcpServer m_server;
};
