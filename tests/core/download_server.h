// A download server on 127.0.0.1 that answers each version file as a test case needs.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace cw {

// Serves fixed answers keyed by request path, counts requests per path and can hold each answer
// back for a set delay.
class DownloadServer {
public:
    // statusLine follows "HTTP/1.1 ", as in "200 OK"; delay is how long the answer waits before it
    // is sent.
    struct Answer {
        QByteArray statusLine;
        QByteArray body;
        std::chrono::milliseconds delay{0};
    };

    explicit DownloadServer(QHash<QByteArray, Answer> answers) : answers_(std::move(answers)) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (auto* socket = server_.nextPendingConnection()) serve(socket);
        });
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    }

    // Uses the port chosen when listening.
    QString base() const { return "http://127.0.0.1:" + QString::number(server_.serverPort()); }
    int requests(const QByteArray& path) const { return requests_.value(path); }

private:
    void serve(QTcpSocket* socket) {
        // The socket deletes itself once the client or the server disconnects.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            const auto request = socket->readAll();
            // The path is the second space-separated field of the bytes read.
            const auto path = request.split(' ').value(1);
            ++requests_[path];
            // Paths with no answer get a 404 with body "missing".
            const auto answer = answers_.value(path, Answer{"404 Not Found", "missing", std::chrono::milliseconds(0)});
            // The timer belongs to the socket, so it is dropped if the socket goes first.
            QTimer::singleShot(answer.delay, Qt::PreciseTimer, socket, [socket, answer] {
                socket->write("HTTP/1.1 " + answer.statusLine + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                              QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body);
                // The body length is sent and the connection then closed, so the client sees the
                // whole answer end.
                socket->disconnectFromHost();
            });
        });
    }

    QTcpServer server_;
    QHash<QByteArray, Answer> answers_;
    QHash<QByteArray, int> requests_;
};

}  // namespace cw
