// Sections: JXRecordedEvent · JXEventRecorder.
#include "toolkit/core/JXEventRecorder.h"

#include "foundation/String.h"

JX_DEFINE_CLASS(JXRecordedEvent, Object)
JX_DEFINE_CLASS(JXEventRecorder, Object)

// ---- JXRecordedEvent ---------------------------------------------------------------------------
Ref<String> JXRecordedEvent::description() const {
    const uint16_t f[1] = {uint16_t(timeMs)};
    return String::_classDescribe("JXRecordedEvent", f, 1, 0x01);
}

void JXRecordedEvent::dealloc() {
    event = nullptr;
    Object::dealloc();
}

// ---- JXEventRecorder ------------------------------------------------------------------------------
Ref<JXEvent> JXEventRecorder::copyEvent(const JXEvent* e) {
    Ref<JXEvent> c = make<JXEvent>();
    if (!e) return c;
    c->kind = e->kind;
    c->x = e->x;
    c->y = e->y;
    c->buttons = e->buttons;
    c->key = e->key;
    c->modifiers = e->modifiers;
    c->handle = e->handle;
    c->a = e->a;
    c->b = e->b;
    c->data = e->data;
    return c;
}

void JXEventRecorder::dealloc() {
    events_ = nullptr;
    Object::dealloc();
}

Ref<String> JXEventRecorder::description() const {
    const uint16_t f[2] = {uint16_t(recording_ ? 1 : 0), uint16_t(baseMs_)};
    return String::_classDescribe("JXEventRecorder", f, 2, 0x02);
}

JXRecordedEvent* JXEventRecorder::at(int32_t i) const {
    if (i < 0 || uint32_t(i) >= events_->count()) return nullptr;
    return static_cast<JXRecordedEvent*>(events_->_readSlot(uint32_t(i)));
}

void JXEventRecorder::start(int32_t nowMs) {
    events_->removeAll();
    recording_ = true;
    baseMs_ = nowMs;
}

void JXEventRecorder::stop() { recording_ = false; }
bool JXEventRecorder::isRecording() const { return recording_; }
void JXEventRecorder::clear() { events_->removeAll(); }
int32_t JXEventRecorder::count() const { return int32_t(events_->count()); }

void JXEventRecorder::record(const JXEvent* e, int32_t nowMs) {
    if (!recording_ || !e || events_->count() >= kMaxEvents) return;
    Ref<JXRecordedEvent> r = make<JXRecordedEvent>();
    r->event = copyEvent(e);
    r->timeMs = int32_t(uint32_t(nowMs) - uint32_t(baseMs_));  // the clock may wrap
    events_->add(r);
}

Ref<JXEvent> JXEventRecorder::eventAt(int32_t i) const {
    JXRecordedEvent* r = at(i);
    return r ? r->event : nullptr;
}

int32_t JXEventRecorder::timeAt(int32_t i) const {
    JXRecordedEvent* r = at(i);
    return r ? r->timeMs : 0;
}

int32_t JXEventRecorder::durationMs() const { return timeAt(count() - 1); }

void JXEventRecorder::replay(const Sink& sink) { deliver(sink, false, 0, 0); }

void JXEventRecorder::replayRange(const Sink& sink, int32_t fromMs, int32_t toMs) {
    deliver(sink, true, fromMs, toMs);
}

void JXEventRecorder::deliver(const Sink& sink, bool ranged, int32_t fromMs, int32_t toMs) {
    if (!sink.isLive()) return;
    // The sink may lead back to record or clear: replay what was there at the
    // start, so a sink that records cannot make the replay run without end.
    Ref<Array> list = Array::withArray(events_);
    const bool outer = gInputReplay;
    gInputReplay = true;
    for (uint32_t i = 0, n = list->count(); i < n; ++i) {
        auto* r = static_cast<JXRecordedEvent*>(list->_readSlot(i));
        if (ranged && !(r->timeMs >= fromMs && r->timeMs < toMs)) continue;
        Ref<JXEvent> e = r->event;
        sink(e.get());
    }
    gInputReplay = outer;  // a replay started from a sink leaves the outer one marked
}
