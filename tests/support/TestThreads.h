// Real threads for tests: a lambda run by Thread::spawn, and bounded waits, so
// that a fault fails the test instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "foundation/Thread.h"

// A target for Thread::spawn that runs a lambda.
struct Job : Object {
    std::function<void()> body;
    explicit Job(std::function<void()> b) : body(std::move(b)) {}
    void run() { body(); }
};

// A started thread, its target, and whether the body has returned.
struct Running {
    Ref<Job> job;
    Ref<Thread> thread;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

inline Running start(std::function<void()> body) {
    Running r;
    auto done = r.done;
    r.job = make<Job>([body = std::move(body), done] {
        body();
        *done = true;
    });
    r.thread = Thread::spawn(Thread::Entry(r.job.get(), &Job::run));
    EXPECT_TRUE(r.thread->isValid());
    return r;
}

// How long the waits below give a thread before counting it as stuck: far
// beyond what any loaded machine needs, so the verdict is the state reached,
// never the machine's speed.
constexpr uint32_t kStuckMs = 120000;

// Polls pred for up to ms milliseconds.
inline bool waitUntil(const std::function<bool()>& pred, uint32_t ms = kStuckMs) {
    for (uint32_t i = 0; i < ms; ++i) {
        if (pred()) return true;
        Thread::sleepMs(1);
    }
    return pred();
}

// Joins a thread that should end soon; a thread stuck by a fault is given up.
inline bool finish(Running& r, uint32_t ms = kStuckMs) {
    if (!waitUntil([&] { return r.done->load(); }, ms)) {
        r.thread->detach();
        return false;
    }
    return r.thread->join();
}
