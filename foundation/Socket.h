// Socket: a small TCP layer. Connect (with or without a time limit), listen
// and accept, read only what has already arrived, write everything or fail.
// A socket is used from one thread at a time: nothing in it is locked.
// Failures to connect or listen leave a SocketError in the calling thread's
// pending-error slot; everything else reports through its result.
//
// Sections: SocketError · Socket · plain functions.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class Data;

// ---- SocketError -------------------------------------------------------------------
class JX_API SocketError : public Object {
    JX_CLASS(SocketError, Object)
public:
    SocketError() = default;
    static Ref<SocketError> withMessage(const char* text);

    Ref<String> message() const;  // Error's only operation

protected:
    void dealloc() override;

private:
    String* message_ = nullptr;
};

// ---- Socket --------------------------------------------------------------------------
class JX_API Socket : public Object {
    JX_CLASS(Socket, Object)
public:
    Socket() = default;  // closed: fd -1

    // ---- making sockets (null and a pending error on failure) ----
    static Ref<Socket> connect(const String* host, uint16_t port);
    // Each address attempt is limited to timeoutMs when it is 0 or more.
    static Ref<Socket> connectWithin(const String* host, uint16_t port, int32_t timeoutMs);
    // A listening IPv4 socket on every local address.
    static Ref<Socket> listen(uint16_t port);
    // A listening socket on the given local address only ("127.0.0.1", "::1").
    static Ref<Socket> listenOn(const String* address, uint16_t port);
    Ref<Socket> accept(int32_t timeoutMs);

    // ---- the calling thread's pending error ----
    static Ref<SocketError> pendingError();  // stays in the slot
    static Ref<SocketError> takeError();     // and clears the slot

    // ---- state ----
    Ref<String> description() const override;
    bool isOpen() const { return open_; }
    int64_t fd() const { return fd_; }
    // Numeric address and port of the other end ("127.0.0.1", "::1"); empty
    // and 0 for a listening or closed socket.
    Ref<String> peerAddress() const;
    uint16_t peerPort() const;
    void setNoDelay();
    void close();

    // ---- reading and writing ----
    bool waitReadable(int32_t timeoutMs);
    // -1 when closed or the connection ended; 0 when nothing has arrived yet.
    int32_t read(void* buffer, int32_t size);
    bool readExact(void* buffer, uint32_t length, int32_t timeoutMs);
    Ref<Data> readAvailable(uint32_t max);
    // Sends every byte or fails (closing the socket). No time limit: to a peer
    // that stops reading, it blocks until the peer reads or the connection
    // fails, for ever if neither comes. A send time-out set on fd()
    // (SO_SNDTIMEO) makes it fail instead once a send makes no progress in time.
    bool write(const void* bytes, uint32_t length);
    bool writeData(const Data* data);
    bool writeString(const String* text);

    // One connection attempt, limited to timeoutMs when it is 0 or more.
    static bool _connectOne(int64_t fd, const void* address, uint32_t length, int32_t timeoutMs);

protected:
    void dealloc() override;

private:
    static Ref<Socket> adoptFd(int64_t fd, const void* peer, uint32_t peerLength);

    int64_t fd_ = -1;
    bool open_ = false;
    uint32_t peerLength_ = 0;
    alignas(8) unsigned char peer_[128] = {};  // the other end's address
};

// ---- plain functions -------------------------------------------------------------------
extern "C" {
// Process-wide start-up (Winsock 2.2 on Windows; always true elsewhere).
JX_API bool _socket_startup(void);
// A plain blocking connect; true when it returns 0.
JX_API bool _socket_connectFd(int64_t fd, const void* address, uint32_t length);
JX_API int32_t _socket_closeFd(int64_t fd);
}
