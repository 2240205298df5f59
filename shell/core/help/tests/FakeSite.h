#pragma once
// A web server of one page on the loopback address, for the update check.
#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace linktest {

// A web server of one page: answers every GET with the given status and body
// and remembers the paths asked for.
class FakeSite : public QObject
{
public:
    FakeSite(int status, QByteArray body, bool silent = false)
        : m_status(status), m_body(std::move(body)), m_silent(silent)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = m_server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                m_request += s->readAll();
                if (!m_request.contains("\r\n\r\n") || m_silent)
                    return;
                paths << QString::fromLatin1(m_request.split(' ').value(1));
                s->write("HTTP/1.0 " + QByteArray::number(m_status) + " X\r\nContent-Length: "
                         + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                s->disconnectFromHost();
            });
        });
    }
    QString root() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QStringList paths;

private:
    QTcpServer m_server;
    int m_status;
    QByteArray m_body;
    bool m_silent;
    QByteArray m_request;
};

} // namespace linktest
