#pragma once
// Stands between the program's X connection and the server, and can hold the server's
// events back for a while, as a busy machine or a slow link does: an input the server
// has taken is then still on its way to the program when the program next asks the
// server something. Replies and errors pass at once, so the program's round trips
// (Qt's own sync among them) come back before the events the server sent ahead of
// them; only a wait for an event of the program's own making sees those events come
// first. The order of the events themselves is kept.
//
// The program reaches it through a display number of its own (an abstract socket, as
// the X libraries try first on Linux); the test's own connection for its input goes
// to the server directly. Start it before the application object exists.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace xsession {

class EventDelay {
 public:
  // In front of the server of display (":N"); points DISPLAY at itself. Call before
  // the application object exists. Null, with the reason, when it cannot.
  static std::unique_ptr<EventDelay> Start(const QByteArray& display, QString* why) {
    std::unique_ptr<EventDelay> d(new EventDelay);
    d->upstream_ = "/tmp/.X11-unix/X" + display.mid(display.indexOf(':') + 1);
    d->listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (d->listen_ < 0 || ::pipe2(d->wake_, O_CLOEXEC | O_NONBLOCK) != 0) return Refuse(why, "no socket");
    // A free number well away from those servers take first.
    for (int n = 600 + ::getpid() % 300, tries = 0; tries < 300 && d->name_.isEmpty(); ++n, ++tries) {
      sockaddr_un a = Abstract(QByteArray("/tmp/.X11-unix/X") + QByteArray::number(n));
      if (::bind(d->listen_, reinterpret_cast<sockaddr*>(&a), Length(a)) == 0) d->name_ = ":" + QByteArray::number(n);
    }
    if (d->name_.isEmpty() || ::listen(d->listen_, 8) != 0) return Refuse(why, "no free display number");
    d->thread_ = std::thread([p = d.get()] { p->Run(); });
    qputenv("DISPLAY", d->name_);
    // Shared memory images pass a file descriptor beside the bytes, which this does not
    // hand on: the program draws through the connection itself.
    qputenv("QT_XCB_NO_MITSHM", "1");
    return d;
  }

  ~EventDelay() {
    stop_ = true;
    const char c = 0;
    (void)!::write(wake_[1], &c, 1);
    if (thread_.joinable()) thread_.join();
    for (Link& l : links_) l.Close();
    for (int fd : {listen_, wake_[0], wake_[1]})
      if (fd >= 0) ::close(fd);
  }

  // Events the server sends from now on reach the program this much later.
  void Hold(int ms) { holdMs_ = ms; }

 private:
  using Clock = std::chrono::steady_clock;

  struct Held {
    Clock::time_point due;
    QByteArray packet;
  };

  struct Link {
    int client = -1, server = -1;
    QByteArray toServer, toClient, fromServer;
    bool orderKnown = false, little = true, setupDone = false, seqKnown = false;
    uint16_t lastSeq = 0;
    std::deque<Held> held;
    void Close() {
      for (int* fd : {&client, &server})
        if (*fd >= 0) ::close(std::exchange(*fd, -1));
    }
  };

  EventDelay() = default;

  static std::unique_ptr<EventDelay> Refuse(QString* why, const char* reason) {
    if (why) *why = QString::fromLatin1(reason);
    return nullptr;
  }
  static sockaddr_un Abstract(const QByteArray& name) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path + 1, name.constData(), size_t(std::min<qsizetype>(name.size(), sizeof a.sun_path - 2)));
    return a;
  }
  static socklen_t Length(const sockaddr_un& a) {
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::strlen(a.sun_path + 1));
  }

  uint32_t Number(const Link& l, const QByteArray& b, int at, int size) const {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
      const uint32_t byte = uint8_t(b[at + (l.little ? i : size - 1 - i)]);
      v |= byte << (8 * i);
    }
    return v;
  }
  void SetSeq(const Link& l, QByteArray& p, uint16_t seq) const {
    p[l.little ? 2 : 3] = char(seq & 0xff);
    p[l.little ? 3 : 2] = char(seq >> 8);
  }

  // Hands a packet on. An event held past a reply says it came after that reply's
  // request, as the client's library expects the numbers it reads to grow.
  void Forward(Link& l, QByteArray packet) {
    if ((uint8_t(packet[0]) & 0x7f) != 11 /* KeymapNotify: no number */) {
      uint16_t seq = uint16_t(Number(l, packet, 2, 2));
      if (l.seqKnown && int16_t(uint16_t(seq - l.lastSeq)) < 0) {
        seq = l.lastSeq;
        SetSeq(l, packet, seq);
      }
      l.lastSeq = seq;
      l.seqKnown = true;
    }
    l.toClient += packet;
  }

  // Splits what the server sent into whole packets: the connection's setup first,
  // then replies, errors and events.
  void FromServer(Link& l) {
    for (;;) {
      if (!l.setupDone) {
        if (l.fromServer.size() < 8) return;
        const qsizetype size = 8 + 4 * qsizetype(Number(l, l.fromServer, 6, 2));
        if (l.fromServer.size() < size) return;
        l.toClient += l.fromServer.left(size);
        l.fromServer.remove(0, size);
        l.setupDone = true;
        continue;
      }
      if (l.fromServer.size() < 32) return;
      const uint8_t type = uint8_t(l.fromServer[0]);
      const bool long_ = type == 1 || (type & 0x7f) == 35;  // a reply, a generic event
      const qsizetype size = 32 + (long_ ? 4 * qsizetype(Number(l, l.fromServer, 4, 4)) : 0);
      if (l.fromServer.size() < size) return;
      QByteArray packet = l.fromServer.left(size);
      l.fromServer.remove(0, size);
      const int hold = holdMs_;
      if (type >= 2 && (hold > 0 || !l.held.empty()))
        l.held.push_back({Clock::now() + std::chrono::milliseconds(hold), std::move(packet)});
      else
        Forward(l, std::move(packet));
    }
  }

  void Release(Link& l) {
    const auto now = Clock::now();
    while (!l.held.empty() && l.held.front().due <= now) {
      Forward(l, std::move(l.held.front().packet));
      l.held.pop_front();
    }
  }

  // Reads what fd has into to; false when it is closed.
  static bool ReadInto(int fd, QByteArray& to) {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        to.append(buf, n);
        continue;
      }
      return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
  }
  static bool WriteFrom(int fd, QByteArray& from) {
    while (!from.isEmpty()) {
      const ssize_t n = ::write(fd, from.constData(), size_t(from.size()));
      if (n > 0) {
        from.remove(0, n);
        continue;
      }
      return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
    return true;
  }

  void Accept() {
    for (int c; (c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
      Link l;
      l.client = c;
      l.server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::memcpy(a.sun_path, upstream_.constData(), size_t(std::min<qsizetype>(upstream_.size(), sizeof a.sun_path - 1)));
      if (l.server < 0 || ::connect(l.server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        l.Close();
        continue;
      }
      ::fcntl(l.server, F_SETFL, ::fcntl(l.server, F_GETFL) | O_NONBLOCK);
      links_.push_back(std::move(l));
    }
  }

  void Run() {
    while (!stop_) {
      std::vector<pollfd> fds{{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      int timeoutMs = 100;
      for (Link& l : links_) {
        fds.push_back({l.client, short(POLLIN | (l.toClient.isEmpty() ? 0 : POLLOUT)), 0});
        fds.push_back({l.server, short(POLLIN | (l.toServer.isEmpty() ? 0 : POLLOUT)), 0});
        if (!l.held.empty()) {
          const auto left = std::chrono::ceil<std::chrono::milliseconds>(l.held.front().due - Clock::now()).count();
          timeoutMs = std::clamp<int>(int(left), 0, timeoutMs);
        }
      }
      ::poll(fds.data(), nfds_t(fds.size()), timeoutMs);
      if (fds[0].revents & POLLIN) Accept();
      for (size_t i = 0; i < links_.size() && 2 + 2 * i + 1 < fds.size(); ++i) {
        Link& l = links_[i];
        bool open = true;
        if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
          open = ReadInto(l.client, l.toServer);
          if (!l.orderKnown && !l.toServer.isEmpty()) {
            l.orderKnown = true;
            l.little = l.toServer[0] == 'l';
          }
        }
        if (open && (fds[2 + 2 * i + 1].revents & (POLLIN | POLLHUP | POLLERR))) {
          open = ReadInto(l.server, l.fromServer);
          FromServer(l);
        }
        Release(l);
        if (open) open = WriteFrom(l.server, l.toServer) && WriteFrom(l.client, l.toClient);
        if (!open) l.Close();
      }
      links_.erase(std::remove_if(links_.begin(), links_.end(), [](const Link& l) { return l.client < 0; }),
                   links_.end());
    }
  }

  QByteArray upstream_, name_;
  int listen_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<int> holdMs_{0};
  std::atomic<bool> stop_{false};
  std::vector<Link> links_;
  std::thread thread_;
};

}  // namespace xsession
