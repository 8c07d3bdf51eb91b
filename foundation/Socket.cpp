// Socket and SocketError over BSD sockets (Linux, macOS) and Winsock 2.2.
//
// Sections: platform layer · pending-error slot · SocketError · making sockets ·
// state · reading and writing · plain functions.
#include "foundation/Socket.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/Data.h"
#include "foundation/String.h"

// ---- platform layer ----------------------------------------------------------------
#if defined(_WIN32)
#  ifndef _WIN32_WINNT
#    define _WIN32_WINNT 0x0600
#  endif
#  include <winsock2.h>
#  include <ws2tcpip.h>
#  include <windows.h>
using SockFd = SOCKET;
using SockLen = int;
namespace {
// INVALID_SOCKET is what socket and accept return on failure. SOCKET is unsigned, so validity is
// tested by comparing with this constant, not with fd < 0.
constexpr SockFd kBadFd = INVALID_SOCKET;
// The result mask is wider than the request mask kPollIn: poll reports POLLERR and POLLHUP without
// being asked. They count as readable so that the recv that follows finds the end or the error,
// instead of the caller waiting on a dead connection.
constexpr short kReadable = POLLRDNORM | POLLERR | POLLHUP;
constexpr short kPollIn = POLLRDNORM;
constexpr int kSendFlags = 0;
constexpr int kRecvFlags = 0;
int lastError() { return WSAGetLastError(); }
bool interrupted(int e) { return e == WSAEINTR; }
bool wouldBlock(int e) { return e == WSAEWOULDBLOCK; }
int pollOne(SockFd fd, short events, short* revents, int timeoutMs) {
    WSAPOLLFD p{};
    p.fd = fd;
    p.events = events;
    int n = WSAPoll(&p, 1, timeoutMs);
    *revents = p.revents;
    return n;
}
bool setBlocking(SockFd fd, bool blocking, long*) {
    u_long on = blocking ? 0 : 1;
    return ioctlsocket(fd, FIONBIO, &on) == 0;
}
// Must run before bind. Exclusive use stops another socket from binding the same port while this
// one holds it.
void setListenOption(SockFd fd) {
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
}
void setNoSigPipe(SockFd) {}
// Sockets are made inheritable by default: a program the application starts
// would hold its connections open.
SockFd keepFromChildren(SockFd fd) {
    // An invalid handle is passed through untouched, so the caller's test against kBadFd still
    // sees the failure of socket or accept.
    if (fd != kBadFd) SetHandleInformation(reinterpret_cast<HANDLE>(fd), HANDLE_FLAG_INHERIT, 0);
    return fd;
}
SockFd openSocket(int family, int type, int protocol) { return keepFromChildren(::socket(family, type, protocol)); }
SockFd acceptOne(SockFd fd, sockaddr* peer, SockLen* len) { return keepFromChildren(::accept(fd, peer, len)); }
}  // namespace
#else
#  include <arpa/inet.h>
#  include <errno.h>
#  include <fcntl.h>
#  include <netdb.h>
#  include <netinet/in.h>
#  include <netinet/tcp.h>
#  include <poll.h>
#  include <pthread.h>
#  include <sys/socket.h>
#  include <unistd.h>
using SockFd = int;
using SockLen = socklen_t;
namespace {
constexpr SockFd kBadFd = -1;
constexpr short kReadable = POLLIN | POLLERR | POLLHUP;
constexpr short kPollIn = POLLIN;
#  if defined(__linux__)
// Sending to a peer that has closed then fails with an error, which write handles, instead of
// raising SIGPIPE, whose default action ends the process.
constexpr int kSendFlags = MSG_NOSIGNAL;
#  else
// There is no send flag here; on macOS setNoSigPipe sets the same protection on each connected or
// accepted socket.
constexpr int kSendFlags = 0;
#  endif
// A read must never wait, even if what poll saw is gone by the time of recv.
constexpr int kRecvFlags = MSG_DONTWAIT;
// Has to be read straight after the failing call, because a later system call may overwrite errno.
int lastError() { return errno; }
bool interrupted(int e) { return e == EINTR; }
bool wouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK; }
int pollOne(SockFd fd, short events, short* revents, int timeoutMs) {
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, timeoutMs);
    *revents = p.revents;
    return n;
}
// Non-blocking for a timed connect; blocking again puts the old flags back.
bool setBlocking(SockFd fd, bool blocking, long* saved) {
    // O_NONBLOCK is added to the flags read first, so other flags survive. A failed F_GETFL leaves
    // -1 in saved, and the restoring branch then has nothing to put back and reports success.
    if (!blocking) {
        *saved = ::fcntl(fd, F_GETFL, 0);
        return *saved != -1 && ::fcntl(fd, F_SETFL, int(*saved) | O_NONBLOCK) == 0;
    }
    return *saved == -1 || ::fcntl(fd, F_SETFL, int(*saved)) == 0;
}
// Must run before bind. It lets a restarted server take its port again while connections of the
// previous run are still in TIME_WAIT.
void setListenOption(SockFd fd) {
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
}
void setNoSigPipe(SockFd fd) {
#  if defined(__APPLE__)
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#  else
    (void)fd;
#  endif
}
// Close-on-exec from the start: a program the application starts never
// holds its connections or its listening ports.
#  if defined(SOCK_CLOEXEC)
SockFd openSocket(int family, int type, int protocol) { return ::socket(family, type | SOCK_CLOEXEC, protocol); }
#  else
SockFd openSocket(int family, int type, int protocol) {
    SockFd fd = ::socket(family, type, protocol);
    if (fd != kBadFd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}
#  endif
#  if defined(__linux__)
SockFd acceptOne(SockFd fd, sockaddr* peer, SockLen* len) { return ::accept4(fd, peer, len, SOCK_CLOEXEC); }
#  else
SockFd acceptOne(SockFd fd, sockaddr* peer, SockLen* len) {
    SockFd c = ::accept(fd, peer, len);
    if (c != kBadFd) ::fcntl(c, F_SETFD, FD_CLOEXEC);
    return c;
}
#  endif
}  // namespace
#endif

namespace {
SockFd toFd(int64_t fd) { return static_cast<SockFd>(fd); }
// Maps the platform's invalid value to -1, the value fd_ holds in a closed Socket, so the public
// interface can use int64_t on every platform.
int64_t fromFd(SockFd fd) { return fd == kBadFd ? -1 : static_cast<int64_t>(fd); }

// Polls, retrying when a signal interrupts the wait.
int pollRetry(SockFd fd, short events, short* revents, int timeoutMs) {
    // Only an interruption loops; a time-out (0), a ready socket (above 0) and a real error (below
    // 0) go back to the caller. Each retry starts with the full timeoutMs, so a 1000 ms wait
    // interrupted after 900 ms can last 1900 ms.
    for (;;) {
        int n = pollOne(fd, events, revents, timeoutMs);
        if (n >= 0 || !interrupted(lastError())) return n;
    }
}
}  // namespace

// ---- pending-error slot ------------------------------------------------------------------
// One slot per thread, so a failure on one thread never hands its error to
// another; a stored error releases the one it replaces, and the slot's error
// is released when its thread ends.
namespace {
#if defined(_WIN32)
DWORD gErrSlot = FLS_OUT_OF_INDEXES;
INIT_ONCE gErrOnce = INIT_ONCE_STATIC_INIT;
void NTAPI releaseSlot(void* p) { jxRelease(static_cast<Object*>(p)); }
// Runs once per process. If FlsAlloc fails, gErrSlot stays FLS_OUT_OF_INDEXES for good: slotGet
// then returns null and slotPut does nothing.
BOOL CALLBACK makeSlot(PINIT_ONCE, PVOID, PVOID*) {
    gErrSlot = FlsAlloc(releaseSlot);
    return TRUE;
}
SocketError* slotGet() {
    InitOnceExecuteOnce(&gErrOnce, makeSlot, nullptr, nullptr);
    return gErrSlot == FLS_OUT_OF_INDEXES ? nullptr : static_cast<SocketError*>(FlsGetValue(gErrSlot));
}
// Does not create the slot itself, so slotGet must have run first, as it does in slotSet and
// takeError. It only swaps the pointer; reference counts are the caller's business.
void slotPut(SocketError* e) {
    if (gErrSlot != FLS_OUT_OF_INDEXES) FlsSetValue(gErrSlot, e);
}
#else
pthread_key_t gErrSlot;
pthread_once_t gErrOnce = PTHREAD_ONCE_INIT;
// A pthread_key_t has no portable invalid value, so this flag records whether gErrSlot may be
// used. It is written only inside pthread_once, which slotGet passes through before reading it.
bool gErrSlotMade = false;
void releaseSlot(void* p) { jxRelease(static_cast<Object*>(p)); }
void makeSlot() { gErrSlotMade = pthread_key_create(&gErrSlot, releaseSlot) == 0; }
SocketError* slotGet() {
    pthread_once(&gErrOnce, makeSlot);
    return gErrSlotMade ? static_cast<SocketError*>(pthread_getspecific(gErrSlot)) : nullptr;
}
void slotPut(SocketError* e) {
    if (gErrSlotMade) pthread_setspecific(gErrSlot, e);
}
#endif

// Stores e (retained) in the calling thread's slot and releases what was there.
void slotSet(SocketError* e) {
    // The new error is retained before the old one is released, so storing the error that is
    // already in the slot cannot free it. The release comes last, when the slot no longer points
    // to the old object.
    SocketError* old = slotGet();
    jxRetain(e);
    slotPut(e);
    jxRelease(old);
}

// Lets a function store its error and return null in one statement. The slot takes its own
// reference, so the error outlives the temporary Ref made here. The return type is Ref<Socket>;
// resolve, which returns another type, ignores the result.
Ref<Socket> fail(const char* text) {
    slotSet(SocketError::withMessage(text));
    return nullptr;
}

Ref<Socket> fail(const String* text) { return fail(text->cString()); }
}  // namespace

// Wraps the pointer in a new reference and leaves the slot's own in place, so repeated calls give
// the same error until it is taken or replaced.
Ref<SocketError> Socket::pendingError() { return Ref<SocketError>(slotGet()); }

Ref<SocketError> Socket::takeError() {
    SocketError* e = slotGet();
    if (!e) return nullptr;
    // Clearing the slot releases nothing, which is why the reference can be adopted below.
    // Retaining it there instead would leak one reference per call.
    slotPut(nullptr);
    return Ref<SocketError>::adopt(e);  // the slot's reference passes to the caller
}

// ---- SocketError ---------------------------------------------------------------------
JX_DEFINE_CLASS(SocketError, Object, {Protocol::Error, JX_OP_MESSAGE})

Ref<SocketError> SocketError::withMessage(const char* text) {
    Ref<SocketError> e = make<SocketError>();
    // detach gives the string's reference to message_, and dealloc releases it. A null text
    // becomes an empty message.
    e->message_ = String::withCString(text ? text : "").detach();
    return e;
}

// message_ is null only in an error that was not made through withMessage; callers get an empty
// string then, never null.
Ref<String> SocketError::message() const { return message_ ? Ref<String>(message_) : String::withCString(""); }

void SocketError::dealloc() {
    jxRelease(message_);
    message_ = nullptr;
    Object::dealloc();
}

// ---- making sockets ----------------------------------------------------------------------
JX_DEFINE_CLASS(Socket, Object)

Ref<Socket> Socket::adoptFd(int64_t fd, const void* peer, uint32_t peerLength) {
    // The new Socket owns fd from here on: close, and so dealloc, will close it. The descriptor is
    // not checked, so callers must pass a valid one.
    Ref<Socket> s = make<Socket>();
    s->fd_ = fd;
    s->open_ = true;
    // The address is copied, so the caller may free its own. One longer than the 128 bytes of
    // peer_ is left out: the socket still works, but peerAddress gives an empty string and
    // peerPort 0.
    if (peer && peerLength <= sizeof s->peer_) {
        std::memcpy(s->peer_, peer, peerLength);
        s->peerLength_ = peerLength;
    }
    return s;
}

// Tries one address on a descriptor the caller keeps owning; on false the caller must close it, as
// connectWithin does. A negative timeoutMs leaves the waiting to the system's own connect limit.
bool Socket::_connectOne(int64_t fd64, const void* address, uint32_t length, int32_t timeoutMs) {
    if (timeoutMs < 0) return _socket_connectFd(fd64, address, length);
    SockFd fd = toFd(fd64);
    long saved = -1;
    if (!setBlocking(fd, false, &saved)) return false;
    bool ok = ::connect(fd, static_cast<const sockaddr*>(address), SockLen(length)) == 0;
    if (!ok) {
        // In progress or refused: the poll and SO_ERROR tell which.
        short revents = 0;
        // A result of 0 means the time ran out. With a timeoutMs of 0 the state is looked at once,
        // without waiting.
        int n = pollRetry(fd, POLLOUT, &revents, timeoutMs);
        // Writability alone does not prove success, since a refused connection also becomes
        // writable; SO_ERROR must read 0. Starting at -1 keeps err from passing as success unless
        // getsockopt has filled it in.
        int err = -1;
        SockLen len = sizeof err;
        ok = n > 0 && (revents & POLLOUT) &&
             ::getsockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) == 0 && err == 0;
    }
    // Blocking mode has to come back before the socket is used: write treats a would-block error
    // like any other failure and closes the connection.
    setBlocking(fd, true, &saved);
    return ok;
}

namespace {
// The stream addresses of host:port (passive: for binding), to be freed with
// freeaddrinfo; null with a pending error when the host is missing or unknown.
addrinfo* resolve(const String* host, uint16_t port, bool passive) {
    if (!host) {
        fail("no host");
        return nullptr;
    }
    if (!_socket_startup()) {
        fail("Winsock would not start");
        return nullptr;
    }
    // Room for the longest port, "65535", and its terminator. getaddrinfo takes the port as text
    // and puts it into each address it returns.
    char service[8];
    std::snprintf(service, sizeof service, "%u", unsigned(port));
    addrinfo hints{};
    // Both IPv4 and IPv6 addresses are accepted, so the caller must make its socket with the
    // family of the entry it uses.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    if (passive) hints.ai_flags = AI_PASSIVE;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host->cString(), service, &hints, &list) != 0 || !list) {
        if (list) ::freeaddrinfo(list);
        Ref<String> m = String::withCString("cannot resolve the host '");
        m->append(host);
        m->appendByte('\'');
        fail(m);
        return nullptr;
    }
    return list;
}
}  // namespace

Ref<Socket> Socket::connect(const String* host, uint16_t port) { return connectWithin(host, port, -1); }

// Tries the resolved addresses in order until one connects. The limit holds for each attempt, and
// name resolution is outside it: three silent addresses with timeoutMs 2000 can take about six
// seconds.
Ref<Socket> Socket::connectWithin(const String* host, uint16_t port, int32_t timeoutMs) {
    addrinfo* list = resolve(host, port, false);
    if (!list) return nullptr;
    Ref<Socket> connected;
    for (addrinfo* a = list; a && !connected; a = a->ai_next) {
        SockFd fd = openSocket(a->ai_family, a->ai_socktype, a->ai_protocol);
        // A family this system cannot make a socket for is skipped, so that a later address still
        // gets its chance.
        if (fd == kBadFd) continue;
        if (_connectOne(fromFd(fd), a->ai_addr, uint32_t(a->ai_addrlen), timeoutMs)) {
            setNoSigPipe(fd);
            connected = adoptFd(fromFd(fd), a->ai_addr, uint32_t(a->ai_addrlen));
        } else {
            _socket_closeFd(fromFd(fd));
        }
    }
    ::freeaddrinfo(list);
    if (connected) return connected;
    Ref<String> m = String::withCString("cannot connect to ");
    m->append(host);
    m->appendByte(':');
    m->_appendU32(port);
    return fail(m);
}

namespace {
// Makes, binds and starts listening on one address; null and a pending error
// on failure.
Ref<Socket> listenAt(const sockaddr* address, SockLen length, int family,
                     Ref<Socket> (*wrap)(int64_t, const void*, uint32_t)) {
    // wrap exists because Socket::adoptFd is private: this free function cannot name it, but the
    // members calling it can pass its address.
    SockFd fd = openSocket(family, SOCK_STREAM, 0);
    if (fd == kBadFd) return fail("cannot make a socket");
    setListenOption(fd);
    // The second argument of listen is the backlog, the number of connections that may queue up
    // before accept takes them.
    if (::bind(fd, address, length) != 0 || ::listen(fd, 16) != 0) {
        _socket_closeFd(fromFd(fd));
        return fail("cannot listen on the port");
    }
    // A listening socket has no other end, so no address is passed; peerLength_ stays 0.
    return wrap(fromFd(fd), nullptr, 0);
}
}  // namespace

Ref<Socket> Socket::listen(uint16_t port) {
    // resolve does this start-up for the other makers; this one needs no name lookup and must do
    // it itself.
    if (!_socket_startup()) return fail("Winsock would not start");
    sockaddr_in a{};
#if defined(__APPLE__)
    a.sin_len = 16;
#endif
    a.sin_family = AF_INET;
    // Address fields are in network byte order: port 8080, 0x1F90, is stored as the bytes 1F 90
    // whatever the machine's own order.
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    return listenAt(reinterpret_cast<const sockaddr*>(&a), sizeof a, AF_INET, &Socket::adoptFd);
}

Ref<Socket> Socket::listenOn(const String* address, uint16_t port) {
    addrinfo* list = resolve(address, port, true);
    if (!list) return nullptr;
    // The first address of the list; a name that resolves to several binds
    // the first one only, like a numeric address.
    Ref<Socket> s = listenAt(list->ai_addr, SockLen(list->ai_addrlen), list->ai_family, &Socket::adoptFd);
    ::freeaddrinfo(list);
    return s;
}

Ref<Socket> Socket::accept(int32_t timeoutMs) {
    // open_ is tested first because waitReadable returns true for a closed socket. A time-out, a
    // closed listener and a failed accept all give null, and none of them stores a pending error.
    // A negative timeoutMs waits without limit.
    if (!open_ || !waitReadable(timeoutMs)) return nullptr;
    sockaddr_storage peer{};
    SockLen len = sizeof peer;
    SockFd fd;
    do {
        // accept overwrites len with the length of the address, so the full size is set again
        // before each try.
        len = sizeof peer;
        fd = acceptOne(toFd(fd_), reinterpret_cast<sockaddr*>(&peer), &len);
    } while (fd == kBadFd && interrupted(lastError()));
    if (fd == kBadFd) return nullptr;
    setNoSigPipe(fd);
    return adoptFd(fromFd(fd), &peer, uint32_t(len));
}

// ---- state ------------------------------------------------------------------------------
Ref<String> Socket::description() const {
    // Only the low 16 bits of the descriptor go into the description; the -1 of a closed socket
    // goes in as 65535.
    const uint16_t fields[2] = {uint16_t(fd_), uint16_t(open_ ? 1 : 0)};
    return String::_classDescribe("Socket", fields, 2, 0x1);
}

Ref<String> Socket::peerAddress() const {
    // NI_NUMERICHOST below asks for the address as digits, so no name server is consulted and the
    // call does not wait for one.
    char host[NI_MAXHOST];
    if (!open_ || !peerLength_ ||
        ::getnameinfo(reinterpret_cast<const sockaddr*>(peer_), SockLen(peerLength_), host, sizeof host,
                      nullptr, 0, NI_NUMERICHOST) != 0)
        return String::withCString("");
    return String::withCString(host);
}

uint16_t Socket::peerPort() const {
    if (!open_ || !peerLength_) return 0;
    auto* a = reinterpret_cast<const sockaddr*>(peer_);
    // The port sits in a different structure for each family, and ntohs turns it back into the
    // machine's order. Any other family reports 0.
    if (a->sa_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(peer_)->sin_port);
    if (a->sa_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(peer_)->sin6_port);
    return 0;
}

void Socket::setNoDelay() {
    if (!open_) return;
    // Turns off Nagle's algorithm: small writes go out at once instead of being held back while
    // earlier data is unacknowledged.
    int one = 1;
    ::setsockopt(toFd(fd_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

// May be called repeatedly: open_ guards the descriptor, whose number the system can give to
// another file once it is closed. read and write also come here when the connection ends, so
// isOpen can turn false during either call.
void Socket::close() {
    if (open_) _socket_closeFd(fd_);
    open_ = false;
    fd_ = -1;
    peerLength_ = 0;
}

void Socket::dealloc() {
    close();
    Object::dealloc();
}

// ---- reading and writing ---------------------------------------------------------------------
bool Socket::waitReadable(int32_t timeoutMs) {
    // A closed socket counts as readable so that a caller goes straight on to read and gets its
    // -1, instead of waiting for data that cannot come.
    if (!open_) return true;
    short revents = 0;
    int n = pollRetry(toFd(fd_), kPollIn, &revents, timeoutMs < 0 ? -1 : timeoutMs);
    return n > 0 && (revents & kReadable);
}

int32_t Socket::read(void* buffer, int32_t size) {
    if (!open_) return -1;
    // The zero-time poll keeps read from blocking, and on Windows, where kRecvFlags is 0, it is
    // the only thing that does. Turning away sizes of 0 or less also matters below: a recv result
    // of 0 can then only mean that the peer closed.
    if (size <= 0 || !waitReadable(0)) return 0;
    for (;;) {
        auto n = ::recv(toFd(fd_), static_cast<char*>(buffer), size, kRecvFlags);
        if (n > 0) return int32_t(n);
        if (n < 0) {
            int e = lastError();
            if (interrupted(e)) continue;  // a signal is not the end of the connection
            if (wouldBlock(e)) return 0;   // nothing after all: no data, not an error
        }
        close();  // the peer closed (0) or the connection failed
        return -1;
    }
}

// timeoutMs limits each wait for more data, not the whole call, so a slow but steady sender can
// take longer. On false, bytes already received are in buffer and gone from the connection, but
// their number is not reported. A length of 0 succeeds at once, even when closed.
bool Socket::readExact(void* buffer, uint32_t length, int32_t timeoutMs) {
    auto* p = static_cast<uint8_t*>(buffer);
    uint32_t total = 0;
    while (total < length) {
        if (!waitReadable(timeoutMs)) return false;
        uint32_t rest = length - total;
        // read takes a signed 32-bit size, so a longer rest is fetched in several rounds.
        int32_t n = read(p + total, rest > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(rest));
        if (n < 0) return false;
        if (n == 0) {
            if (!open_) return false;
            // The poll reported something but recv found no data; wait again.
            continue;
        }
        total += uint32_t(n);
    }
    return true;
}

Ref<Data> Socket::readAvailable(uint32_t max) {
    // One read takes at most 64 KiB, so a large max never allocates more than
    // can have arrived at once.
    uint32_t n = max < 65536 ? max : 65536;
    // malloc(0) may return null, so a max of 0 still asks for one byte. The caller gets null when
    // the socket is closed or the connection ended, and an empty Data when nothing has arrived.
    auto* tmp = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    int32_t got = read(tmp, int32_t(n));
    Ref<Data> d = got < 0 ? nullptr : Data::withBytes(tmp, uint32_t(got));
    std::free(tmp);
    return d;
}

bool Socket::write(const void* bytes, uint32_t length) {
    if (!open_) return false;
    auto* p = static_cast<const char*>(bytes);
    uint32_t total = 0;
    while (total < length) {
        uint32_t rest = length - total;
        // Winsock's send takes an int length, so one call is given at most 1 GiB; a 3 GiB buffer
        // needs at least three. send may also accept less than offered, and the loop goes on from
        // total.
        int chunk = rest > 0x40000000u ? 0x40000000 : int(rest);
        auto n = ::send(toFd(fd_), p + total, chunk, kSendFlags);
        if (n < 0 && interrupted(lastError())) continue;
        if (n <= 0) {
            // Part of the data may already have gone out, and the caller is not told how much, so
            // the stream cannot be resumed.
            close();
            return false;
        }
        total += uint32_t(n);
    }
    return true;
}

// A null data or text gives false but leaves the socket open, unlike a failed send.
bool Socket::writeData(const Data* data) { return data && write(data->bytes(), data->length()); }

bool Socket::writeString(const String* text) { return text && write(text->cString(), text->byteLength()); }

// ---- plain functions -------------------------------------------------------------------------
namespace {
std::atomic<bool> _socket_winsock_ready{false};
}

extern "C" bool _socket_startup(void) {
    // Two threads may both find the flag false and both call WSAStartup. Winsock counts these
    // calls, so the second does no harm. A failed start leaves the flag false, and the next call
    // tries again.
    if (_socket_winsock_ready.load(std::memory_order_acquire)) return true;
#if defined(_WIN32)
    WSADATA data;
    if (WSAStartup(0x0202, &data) != 0) return false;
#endif
    _socket_winsock_ready.store(true, std::memory_order_release);
    return true;
}

extern "C" bool _socket_connectFd(int64_t fd, const void* address, uint32_t length) {
    return ::connect(toFd(fd), static_cast<const sockaddr*>(address), SockLen(length)) == 0;
}

// Winsock sockets are not file descriptors and need closesocket. Returns 0 on success;
// Socket::close ignores the result.
extern "C" int32_t _socket_closeFd(int64_t fd) {
#if defined(_WIN32)
    return ::closesocket(toFd(fd));
#else
    return ::close(toFd(fd));
#endif
}
