#pragma once
// A one-route HTTP server on 127.0.0.1 for the updater's download tests: answers every
// GET with the reply the test set, and can drop the connection, stall or drip mid-body.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

struct TestReply {
  enum class End { Complete, Drop, Stall, Drip };
  int status = 200;
  QByteArray body;
  End end = End::Complete;
  qint64 sendBytes = -1;     // Drop/Stall/Drip: bytes of the body sent first
  int dripMs = 0;            // Drip: then one byte every dripMs
  bool contentLength = true;  // false: the end of the connection ends the body
  QByteArray location;       // a Location header

  static TestReply Ok(const QByteArray& body) { return Status(200, body); }
  static TestReply Status(int status, const QByteArray& body) {
    TestReply r;
    r.status = status;
    r.body = body;
    return r;
  }
  // The first n bytes of body, then the connection drops or stalls.
  static TestReply Cut(const QByteArray& body, End end, qint64 n, bool withLength = true) {
    TestReply r = Ok(body);
    r.end = end;
    r.sendBytes = n;
    r.contentLength = withLength;
    return r;
  }
  // The first n bytes of body, then one byte every ms milliseconds.
  static TestReply Drip(const QByteArray& body, qint64 n, int ms) {
    TestReply r = Cut(body, End::Drip, n);
    r.dripMs = ms;
    return r;
  }
  static TestReply WithoutLength(const QByteArray& body) {
    TestReply r = Ok(body);
    r.contentLength = false;
    return r;
  }
  // With a body of its own, as servers send one.
  static TestReply Redirect(const QByteArray& location) {
    TestReply r = Status(302, "<html><body>Moved</body></html>");
    r.location = location;
    return r;
  }
};

class TestServer : public QObject {
 public:
  std::function<TestReply(const QByteArray& path)> route;
  QByteArray lastRequest;

  TestServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        s->setParent(this);
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { OnRead(s); });
      }
    });
  }
  bool listening() const { return server_.isListening(); }
  QString Url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QLatin1String(path));
  }
  quint16 port() const { return server_.serverPort(); }

 private:
  void OnRead(QTcpSocket* s) {
    QByteArray& buf = pending_[s];
    buf += s->readAll();
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0) return;
    lastRequest = buf.left(end);
    const QByteArray path = buf.split(' ').value(1);
    pending_.remove(s);
    const TestReply r = route ? route(path) : TestReply::Status(404, {});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nConnection: close\r\n";
    if (r.contentLength) head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    if (!r.location.isEmpty()) head += "Location: " + r.location + "\r\n";
    s->write(head + "\r\n");
    if (r.end == TestReply::End::Complete) {
      s->write(r.body);
      s->disconnectFromHost();
      return;
    }
    s->write(r.body.left(r.sendBytes));
    if (r.end == TestReply::End::Drip) {
      auto* timer = new QTimer(s);
      QObject::connect(timer, &QTimer::timeout, s, [s, body = r.body, at = r.sendBytes]() mutable {
        if (at < body.size()) s->write(body.mid(at++, 1));
      });
      timer->start(r.dripMs);
    }
    if (r.end == TestReply::End::Drop) {
      s->flush();
      s->disconnectFromHost();
    }
  }

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> pending_;
};
