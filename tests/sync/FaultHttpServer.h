#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>

// An HTTP server on 127.0.0.1 that answers every request with one fixed
// answer, for the answers a real server cannot be made to give (507, 423,
// 5xx). It runs on a thread of its own, since the client blocks the
// thread that calls it.
class FaultHttpServer : public QThread
{
public:
    explicit FaultHttpServer(QByteArray answer) : m_answer(std::move(answer))
    {
        start();
        while (m_port.load() == 0)
            QThread::msleep(5);
    }
    ~FaultHttpServer() override
    {
        m_stop = true;
        wait();
    }
    static QByteArray status(int code, const QByteArray &body = QByteArray(),
                             const QByteArray &type = "text/plain")
    {
        return "HTTP/1.1 " + QByteArray::number(code) + " Test\r\nContent-Type: " + type
                + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    int port() const { return m_port.load(); }
    int requests() const { return m_requests.load(); }

protected:
    void run() override
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            m_port = -1;
            return;
        }
        m_port = server.serverPort();
        while (!m_stop) {
            if (!server.waitForNewConnection(50))
                continue;
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                serve(socket);
                delete socket;
            }
        }
    }

private:
    // Reads requests on the connection (headers, then the body its
    // Content-Length gives) and answers each.
    void serve(QTcpSocket *socket)
    {
        QByteArray in;
        while (!m_stop && socket->state() == QAbstractSocket::ConnectedState) {
            const qsizetype end = in.indexOf("\r\n\r\n");
            if (end < 0) {
                if (!socket->waitForReadyRead(100)
                    && socket->state() != QAbstractSocket::ConnectedState)
                    return;
                in += socket->readAll();
                continue;
            }
            qsizetype length = 0;
            for (const QByteArray &line : in.left(end).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            while (in.size() < end + 4 + length && socket->waitForReadyRead(1000))
                in += socket->readAll();
            in.remove(0, end + 4 + length);
            ++m_requests;
            socket->write(m_answer);
            socket->waitForBytesWritten(1000);
        }
    }

    const QByteArray m_answer;
    std::atomic<int> m_port { 0 };
    std::atomic<int> m_requests { 0 };
    std::atomic<bool> m_stop { false };
};
