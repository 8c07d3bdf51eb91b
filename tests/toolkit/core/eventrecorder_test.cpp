// Event recording and replay: recorded copies and times, ranges, the replay
// flag, sinks that record or replay again, and replays that reproduce what
// live input did.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/String.h"
#include "support/JXTestDriver.h"
#include "toolkit/core/JXEventRecorder.h"
#include "support/TestText.h"

namespace {


Ref<JXEvent> event(uint8_t kind, int16_t x, int16_t y, uint16_t key = 0) {
    Ref<JXEvent> e = make<JXEvent>();
    e->kind = kind;
    e->x = x;
    e->y = y;
    e->key = key;
    return e;
}

// A sink that remembers what reached it and whether it came as a replay.
struct Sink : Object {
    std::vector<JXEvent*> got;
    std::vector<bool> replaying;
    JXEventRecorder* recordInto = nullptr;  // records every event it gets, at time 0
    JXEventRecorder* replayFrom = nullptr;  // replays this recorder from inside the first delivery
    void take(JXEvent* e) {
        got.push_back(e);
        replaying.push_back(gInputReplay);
        if (recordInto) recordInto->record(e, 0);
        if (replayFrom) {
            JXEventRecorder* r = replayFrom;
            replayFrom = nullptr;
            r->replay(JXEventRecorder::Sink(this, &Sink::take));
        }
    }
    JXEventRecorder::Sink sink() { return JXEventRecorder::Sink(this, &Sink::take); }
};

TEST(EventRecorder, RecordsOnlyWhileRecording) {
    Ref<JXEventRecorder> r = make<JXEventRecorder>();
    EXPECT_EQ(describe(r), "<JXEventRecorder>(0, 0)");
    Ref<JXEvent> e = event(JXEventMouseDown, 1, 2);
    r->record(e, 5);
    EXPECT_EQ(r->count(), 0);
    EXPECT_EQ(r->durationMs(), 0);
    r->start(100);
    EXPECT_TRUE(r->isRecording());
    EXPECT_EQ(describe(r), "<JXEventRecorder>(1, 100)");
    r->record(e, 100);
    r->record(e, 150);
    r->record(e, 400);
    r->stop();
    r->record(e, 500);
    EXPECT_FALSE(r->isRecording());
    ASSERT_EQ(r->count(), 3);
    EXPECT_EQ(r->timeAt(0), 0);
    EXPECT_EQ(r->timeAt(1), 50);
    EXPECT_EQ(r->timeAt(2), 300);
    EXPECT_EQ(r->durationMs(), 300);
    EXPECT_EQ(r->timeAt(3), 0);          // past the end
    EXPECT_EQ(r->eventAt(3).get(), nullptr);
    EXPECT_EQ(r->eventAt(-1).get(), nullptr);

    r->start(1000);                      // a second start discards the first recording
    EXPECT_EQ(r->count(), 0);
    r->record(e, 1010);
    r->clear();                          // keeps recording and the base time
    EXPECT_TRUE(r->isRecording());
    r->record(e, 1020);
    EXPECT_EQ(r->timeAt(0), 20);
}

TEST(EventRecorder, TimesAcrossTheClockWrap) {
    Ref<JXEventRecorder> r = make<JXEventRecorder>();
    r->start(2147483600);
    Ref<JXEvent> e = event(JXEventKeyDown, 0, 0, 'a');
    r->record(e, int32_t(2147483600u + 100u));  // past the wrap
    EXPECT_EQ(r->timeAt(0), 100);
}

TEST(EventRecorder, KeepsCopiesButSharesData) {
    Ref<JXEventRecorder> r = make<JXEventRecorder>();
    Ref<JXEvent> e = event(JXEventMenuSelect, 3, 4, 9);
    e->buttons = 1;
    e->modifiers = JX_MOD_CTRL;
    e->handle = 5;
    e->a = 2;
    e->b = -7;
    Ref<Object> payload = make<Object>();
    e->data = payload;
    r->start(0);
    r->record(e, 10);
    e->kind = JXEventKeyDown;  // the caller reuses its event at once
    e->x = 99;
    e->data = nullptr;
    Ref<JXEvent> c = r->eventAt(0);
    ASSERT_TRUE(c);
    EXPECT_NE(c.get(), e.get());
    EXPECT_EQ(c->kind, JXEventMenuSelect);
    EXPECT_EQ(c->x, 3);
    EXPECT_EQ(c->y, 4);
    EXPECT_EQ(c->buttons, 1);
    EXPECT_EQ(c->key, 9);
    EXPECT_EQ(c->modifiers, JX_MOD_CTRL);
    EXPECT_EQ(c->handle, 5);
    EXPECT_EQ(c->a, 2);
    EXPECT_EQ(c->b, -7);
    EXPECT_EQ(c->data.get(), payload.get());  // shared, not copied
    EXPECT_EQ(r->eventAt(0).get(), c.get());  // handed out, not copied again
}

struct RangeRow { int32_t from, to; std::vector<int> delivered; };

TEST(EventRecorder, ReplayRangeTable) {
    Ref<JXEventRecorder> r = make<JXEventRecorder>();
    r->start(100);
    for (int32_t t : {100, 150, 400}) r->record(event(JXEventMouseMoved, int16_t(t), 0), t);
    const RangeRow rows[] = {
        {50, 300, {1}},
        {0, 300, {0, 1}},    // the end is exclusive
        {0, 301, {0, 1, 2}},
        {0, 1000, {0, 1, 2}},
        {300, 300, {}},     // empty range
        {400, 0, {}},       // reversed range
        {-100, 1, {0}},
    };
    for (const auto& row : rows) {
        Ref<Sink> s = make<Sink>();
        gInputReplay = false;
        r->replayRange(s->sink(), row.from, row.to);
        EXPECT_FALSE(gInputReplay);  // set and cleared even when nothing is delivered
        ASSERT_EQ(s->got.size(), row.delivered.size()) << row.from << ".." << row.to;
        for (size_t i = 0; i < s->got.size(); ++i) {
            EXPECT_EQ(s->got[i], r->eventAt(row.delivered[i]).get());  // the recorded object itself
            EXPECT_TRUE(s->replaying[i]);
        }
    }
}

TEST(EventRecorder, EmptySinkOrRecordingDeliversNothing) {
    Ref<JXEventRecorder> r = make<JXEventRecorder>();
    Ref<Sink> s = make<Sink>();
    r->replay(s->sink());
    EXPECT_TRUE(s->got.empty());
    r->start(0);
    r->record(event(JXEventMouseDown, 0, 0), 0);
    r->replay(JXEventRecorder::Sink());  // no sink: gInputReplay untouched
    EXPECT_FALSE(gInputReplay);
    {
        Ref<Sink> gone = make<Sink>();
        JXEventRecorder::Sink dead = gone->sink();
        gone = nullptr;
        r->replay(dead);  // the target has gone: nothing runs
    }
    EXPECT_FALSE(gInputReplay);
}

// A sink that leads back to record while recording is on must not make the
// replay chase its own tail.
TEST(EventRecorder, ReplayIntoRecordingRecorderEnds) {
    Ref<JXEventRecorder> r = make<JXEventRecorder>();
    r->start(0);
    r->record(event(JXEventMouseDown, 1, 1), 0);
    r->record(event(JXEventMouseUp, 1, 1), 5);
    Ref<Sink> s = make<Sink>();
    s->recordInto = r;
    r->replay(s->sink());
    EXPECT_EQ(s->got.size(), 2u);
    EXPECT_EQ(r->count(), 4);  // the replayed events were recorded again, once
    EXPECT_FALSE(gInputReplay);
}

// A replay started from inside a replay leaves the outer one marked as a replay.
TEST(EventRecorder, NestedReplayKeepsTheFlagForTheOuterOne) {
    Ref<JXEventRecorder> outer = make<JXEventRecorder>(), inner = make<JXEventRecorder>();
    outer->start(0);
    outer->record(event(JXEventMouseDown, 1, 1), 0);
    outer->record(event(JXEventMouseUp, 1, 1), 1);
    inner->start(0);
    inner->record(event(JXEventKeyDown, 0, 0, 'x'), 0);
    Ref<Sink> s = make<Sink>();
    s->replayFrom = inner;
    outer->replay(s->sink());
    ASSERT_EQ(s->got.size(), 3u);
    EXPECT_EQ(s->got[1]->kind, JXEventKeyDown);
    EXPECT_TRUE(s->replaying[2]);  // the outer mouse-up still counts as replayed
    EXPECT_FALSE(gInputReplay);
}

TEST(EventRecorder, Descriptions) {
    Ref<JXRecordedEvent> e = make<JXRecordedEvent>();
    e->timeMs = 250;
    EXPECT_EQ(describe(e), "<JXRecordedEvent>(250)");
    Ref<JXEventRecorder> r = make<JXEventRecorder>();
    r->start(-3);
    EXPECT_EQ(describe(r), "<JXEventRecorder>(1, -3)");
}

TEST(EventRecorder, KeepsAtMost65535Events) {
    Ref<JXEventRecorder> r = make<JXEventRecorder>();
    Ref<JXEvent> e = event(JXEventMouseMoved, 0, 0);
    r->start(0);
    for (int32_t i = 0; i <= 65535; ++i) r->record(e, i);
    EXPECT_EQ(r->count(), 65535);
    EXPECT_EQ(r->durationMs(), 65534);
}

}  // namespace
