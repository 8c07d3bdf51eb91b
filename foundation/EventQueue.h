// EventQueue: a wait that another thread can end at once with `wake`, and that
// also ends when a watched descriptor becomes readable. Linux waits in epoll
// with an eventfd as the wake source; Windows in WSAPoll with a loopback UDP
// socket that `wake` sends a byte to; macOS in a kqueue with a user event.
#pragma once

#include <cstdint>

#include "foundation/Array.h"

class JX_API EventQueue : public Object {
    JX_CLASS(EventQueue, Object)
public:
    EventQueue() = default;

    // A started queue, or null when the build's wake mechanism cannot be made.
    static Ref<EventQueue> make();

    // <EventQueue>(pollFd, wakeFd, open), the descriptors' low 16 bits signed.
    Ref<String> description() const override;

#if defined(__linux__)
    virtual bool _add(int64_t fd);  // registers fd in the epoll set
#endif
    virtual bool _start();
    // Closes the descriptors; afterwards every operation does nothing.
    virtual void close();
    virtual void unwatch(int64_t fd);
    // Blocks until woken, a watched descriptor is readable (or hung up), or
    // timeoutMs passed (negative: no limit; 0: only looks). False on time-out,
    // on error and when closed.
    virtual bool wait(int32_t timeoutMs);
    // Ends the current or the next wait; wake-ups before a wait merge into one.
    virtual void wake();
    virtual bool watch(int64_t fd);

protected:
    // A queue dropped without `close` still gives its descriptors back.
    void dealloc() override;

private:
    int64_t pollFd_ = 0;  // epoll or kqueue descriptor; 0 on Windows
    int64_t wakeFd_ = 0;  // eventfd or wake socket; 0 on macOS
    [[maybe_unused]] alignas(8) unsigned char wakeAddr_[16] = {};  // the wake socket's own address (Windows)
    Ref<Array> watched_;  // Numbers of watched sockets (Windows); empty elsewhere
    bool open_ = false;
};
