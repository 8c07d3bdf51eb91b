// EventQueue: one wake-able wait per build.
//
// Sections: common · Windows (WSAPoll and a loopback UDP wake socket) ·
// Linux (epoll and eventfd) · macOS (kqueue and a user event).
#include "foundation/EventQueue.h"

#include <climits>
#include <cstring>
#include <vector>

#include "foundation/Array.h"
#include "foundation/Number.h"
#include "foundation/String.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include "foundation/Socket.h"
#elif defined(__APPLE__)
#include <sys/event.h>
#include <sys/time.h>
#include <unistd.h>
#else
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#endif

JX_DEFINE_CLASS(EventQueue, Object)

// ---- common ------------------------------------------------------------------------
Ref<EventQueue> EventQueue::make() {
    Ref<EventQueue> q = ::make<EventQueue>();
    q->watched_ = ::make<Array>();
    if (!q->_start()) {
        q->close();
        return nullptr;
    }
    q->open_ = true;
    return q;
}

Ref<String> EventQueue::description() const {
    const uint16_t fields[3] = {uint16_t(pollFd_), uint16_t(wakeFd_), uint16_t(open_ ? 1 : 0)};
    return String::_classDescribe("EventQueue", fields, 3, 0x3);
}

void EventQueue::dealloc() {
    close();
    watched_ = nullptr;
    Object::dealloc();
}

// ---- Windows -------------------------------------------------------------------------
#if defined(_WIN32)

namespace {
SOCKET toSocket(int64_t fd) { return SOCKET(uint64_t(fd)); }
}  // namespace

bool EventQueue::_start() {
    if (!_socket_startup()) return false;
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return false;
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);  // not for started programs
    wakeFd_ = int64_t(uint64_t(s));
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    int len = sizeof addr;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return false;
    static_assert(sizeof addr == sizeof wakeAddr_);
    std::memcpy(wakeAddr_, &addr, sizeof addr);
    return true;
}

bool EventQueue::watch(int64_t fd) {
    if (!open_ || fd < 0) return false;
    watched_->add(Number::withU64(uint64_t(fd)));
    return true;
}

void EventQueue::unwatch(int64_t fd) {
    if (!open_ || fd < 0) return;
    uint32_t n = watched_->count();
    for (uint32_t i = 0; i < n; ++i) {
        Number* num = static_cast<Number*>(watched_->get(i).get());
        if (num && num->asU64() == uint64_t(fd)) {
            watched_->removeAt(i);
            return;
        }
    }
}

bool EventQueue::wait(int32_t timeoutMs) {
    if (!open_) return false;
    uint32_t n = watched_->count();
    std::vector<WSAPOLLFD> fds(size_t(n) + 1);
    fds[0].fd = toSocket(wakeFd_);
    fds[0].events = POLLRDNORM;
    for (uint32_t i = 0; i < n; ++i) {
        Number* num = static_cast<Number*>(watched_->get(i).get());
        fds[i + 1].fd = SOCKET(num ? num->asU64() : 0);
        fds[i + 1].events = POLLRDNORM;
    }
    int r = WSAPoll(fds.data(), ULONG(fds.size()), timeoutMs < 0 ? -1 : timeoutMs);
    if (r > 0 && fds[0].revents) {
        // Drain every pending wake-up so that they merge into this one wait.
        // A failing read ends the drain: a socket in error would otherwise
        // report itself ready for ever.
        char buf[64];
        for (;;) {
            sockaddr_in from;
            int fromLen = sizeof from;
            if (recvfrom(toSocket(wakeFd_), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen) < 0)
                break;
            WSAPOLLFD one;
            one.fd = toSocket(wakeFd_);
            one.events = POLLRDNORM;
            one.revents = 0;
            if (WSAPoll(&one, 1, 0) <= 0 || !one.revents) break;
        }
    }
    return r > 0;
}

void EventQueue::wake() {
    if (!open_) return;
    char one = 1;
    sendto(toSocket(wakeFd_), &one, 1, 0, reinterpret_cast<const sockaddr*>(wakeAddr_), sizeof(sockaddr_in));
}

void EventQueue::close() {
    if (wakeFd_ != 0) closesocket(toSocket(wakeFd_));
    wakeFd_ = 0;
    open_ = false;
}

// ---- macOS -----------------------------------------------------------------------------
#elif defined(__APPLE__)

bool EventQueue::_start() {
    int kq = kqueue();
    if (kq < 0) return false;
    pollFd_ = kq;
    struct kevent ev;
    EV_SET(&ev, 1, EVFILT_USER, EV_ADD | EV_CLEAR, 0, 0, nullptr);
    return kevent(kq, &ev, 1, nullptr, 0, nullptr) == 0;
}

bool EventQueue::watch(int64_t fd) {
    if (!open_ || fd < 0 || fd > INT_MAX) return false;
    struct kevent ev;
    EV_SET(&ev, uintptr_t(fd), EVFILT_READ, EV_ADD, 0, 0, nullptr);
    return kevent(int(pollFd_), &ev, 1, nullptr, 0, nullptr) == 0;
}

void EventQueue::unwatch(int64_t fd) {
    if (!open_ || fd < 0 || fd > INT_MAX) return;
    struct kevent ev;
    EV_SET(&ev, uintptr_t(fd), EVFILT_READ, EV_DELETE, 0, 0, nullptr);
    kevent(int(pollFd_), &ev, 1, nullptr, 0, nullptr);
}

bool EventQueue::wait(int32_t timeoutMs) {
    if (!open_) return false;
    struct timespec ts = {time_t(timeoutMs / 1000), long(timeoutMs % 1000) * 1000000L};
    struct kevent events[8];
    int r = kevent(int(pollFd_), nullptr, 0, events, 8, timeoutMs < 0 ? nullptr : &ts);
    return r > 0;
}

void EventQueue::wake() {
    if (!open_) return;
    struct kevent ev;
    EV_SET(&ev, 1, EVFILT_USER, 0, NOTE_TRIGGER, 0, nullptr);
    kevent(int(pollFd_), &ev, 1, nullptr, 0, nullptr);
}

void EventQueue::close() {
    if (pollFd_ > 0) ::close(int(pollFd_));
    pollFd_ = 0;
    open_ = false;
}

// ---- Linux -----------------------------------------------------------------------------
#else

bool EventQueue::_start() {
    int ep = epoll_create1(EPOLL_CLOEXEC);
    if (ep < 0) return false;
    pollFd_ = ep;
    int ev = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (ev < 0) return false;
    wakeFd_ = ev;
    return _add(wakeFd_);
}

bool EventQueue::_add(int64_t fd) {
    if (fd < 0 || fd > INT_MAX) return false;
    struct epoll_event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.events = EPOLLIN | EPOLLHUP | EPOLLRDHUP;
    ev.data.fd = int(fd);
    return epoll_ctl(int(pollFd_), EPOLL_CTL_ADD, int(fd), &ev) == 0;
}

bool EventQueue::watch(int64_t fd) {
    if (!open_ || fd < 0) return false;
    return _add(fd);
}

void EventQueue::unwatch(int64_t fd) {
    if (!open_ || fd < 0 || fd > INT_MAX) return;
    struct epoll_event ev;
    std::memset(&ev, 0, sizeof ev);
    epoll_ctl(int(pollFd_), EPOLL_CTL_DEL, int(fd), &ev);
}

bool EventQueue::wait(int32_t timeoutMs) {
    if (!open_) return false;
    struct epoll_event events[12];
    int r = epoll_wait(int(pollFd_), events, 12, timeoutMs < 0 ? -1 : timeoutMs);
    if (r > 0) {
        uint64_t count;
        // Resets the counter; the descriptor does not block when it is 0.
        ssize_t got = read(int(wakeFd_), &count, sizeof count);
        (void)got;
    }
    return r > 0;
}

void EventQueue::wake() {
    if (!open_) return;
    uint64_t one = 1;
    ssize_t put = write(int(wakeFd_), &one, sizeof one);
    (void)put;
}

void EventQueue::close() {
    if (pollFd_ > 0) ::close(int(pollFd_));
    if (wakeFd_ > 0) ::close(int(wakeFd_));
    pollFd_ = 0;
    wakeFd_ = 0;
    open_ = false;
}

#endif
