// JXEventRecorder: keeps copies of events with their arrival time relative to
// the start of the recording, and feeds them back to any event sink. Recording
// is driven from outside (typically from the event tap). Replay delivers the
// events back to back, in order, while gInputReplay is set, so the rest of the
// toolkit can tell replayed input from live input: modal mouse tracking ends
// at once and synthetic events are not passed to the tap.
//
// Sections: JXRecordedEvent · JXEventRecorder.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Callback.h"
#include "foundation/Object.h"
#include "toolkit/core/JXEvent.h"

// ---- JXRecordedEvent ---------------------------------------------------------------------------
class JX_API JXRecordedEvent : public Object {
    JX_CLASS(JXRecordedEvent, Object)
public:
    JXRecordedEvent() = default;
    Ref<String> description() const override;

    Ref<JXEvent> event;
    int32_t timeMs = 0;  // since the recording started

protected:
    void dealloc() override;
};

// ---- JXEventRecorder ------------------------------------------------------------------------------
class JX_API JXEventRecorder : public Object {
    JX_CLASS(JXEventRecorder, Object)
public:
    using Sink = Bound<void(JXEvent*)>;

    JXEventRecorder() = default;

    // Recorded events are addressed by 16-bit ordinals; later ones are not kept.
    static constexpr uint32_t kMaxEvents = 65535;

    // A new event with every field of e; `data` is shared (retained), not copied.
    static Ref<JXEvent> copyEvent(const JXEvent* e);

    int32_t baseMs() const { return baseMs_; }

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    // Discards the recorded events; recording state and base time stay.
    virtual void clear();
    virtual int32_t count() const;
    // Time of the last event; 0 when nothing is recorded.
    virtual int32_t durationMs() const;
    // The recorded copy at ordinal i (not copied again); null past the end.
    virtual Ref<JXEvent> eventAt(int32_t i) const;
    virtual bool isRecording() const;
    // Stores a copy of e at nowMs - base while recording; the caller may reuse e.
    virtual void record(const JXEvent* e, int32_t nowMs);
    // Delivers every recorded event (the recorded object itself) to sink with
    // gInputReplay set. Events recorded while the replay runs are not part of it.
    virtual void replay(const Sink& sink);
    // The same for the events with fromMs <= time < toMs.
    virtual void replayRange(const Sink& sink, int32_t fromMs, int32_t toMs);
    // Discards earlier events and starts recording with base time nowMs.
    virtual void start(int32_t nowMs);
    virtual void stop();
    // Time of event i; 0 past the end.
    virtual int32_t timeAt(int32_t i) const;

protected:
    void dealloc() override;

private:
    void deliver(const Sink& sink, bool ranged, int32_t fromMs, int32_t toMs);
    JXRecordedEvent* at(int32_t i) const;

    Ref<Array> events_ = make<Array>();
    bool recording_ = false;
    int32_t baseMs_ = 0;
};
