// Log, LogChannel and ConsoleLogger.
//
// Sections: process-wide state · Log · LogChannel · ConsoleLogger.
#include "foundation/Log.h"

#include "foundation/Array.h"
#include "foundation/Map.h"
#include "foundation/Stdio.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

JX_DEFINE_CLASS(LogChannel, Object)
JX_DEFINE_CLASS(ConsoleLogger, Object, {Protocol::Logger, JX_OP_LOGGER_ALL})
JX_DEFINE_CLASS_NAMED(LogMonitor, "_LogMonitor", Object)

// ---- process-wide state ----------------------------------------------------------------------
// Plain pointers that are never torn down, so lines logged while the process
// exits still find them.
namespace {
Object* _log_logger = nullptr;   // strong
bool _log_wired = false;
uint8_t _log_minLevel = 1;       // info
Map* _log_channels = nullptr;    // subsystem name -> LogChannel
Array* _log_monitors = nullptr;  // LogMonitor

Logger* asLogger(Object* sink) { return sink ? dynamic_cast<Logger*>(sink) : nullptr; }
}  // namespace

// ---- Log -------------------------------------------------------------------------------------------
Ref<Object> Log::logger() {
    if (!_log_wired) {
        _log_logger = make<ConsoleLogger>().detach();
        _log_wired = true;
    }
    return Ref<Object>(_log_logger);
}

void Log::setLogger(Object* sink) {
    jxRetain(sink);
    Object* old = _log_logger;
    _log_logger = sink;
    _log_wired = true;
    jxRelease(old);
}

void Log::setMinLevel(uint8_t level) { _log_minLevel = level; }
uint8_t Log::minLevel() { return _log_minLevel; }

Ref<LogChannel> Log::forSubsystem(const String* name) {
    if (!_log_channels) _log_channels = make<Map>().detach();
    // A copy: the caller may change its String later. A null name is the empty one.
    Ref<String> key = name ? String::withString(name) : make<String>();
    Ref<Object> found = _log_channels->get(key);
    if (LogChannel* c = jxCast<LogChannel>(found.get())) return Ref<LogChannel>(c);
    Ref<LogChannel> c = make<LogChannel>();
    c->_setSubsystem(key);
    _log_channels->set(key, c);
    return c;
}

void Log::addMonitor(const Monitor& monitor) {
    if (!_log_monitors) _log_monitors = make<Array>().detach();
    Ref<LogMonitor> m = make<LogMonitor>();
    m->callback = monitor;
    _log_monitors->add(m);
}

void Log::removeMonitor(const Monitor& monitor) {
    if (!_log_monitors) return;
    const uint32_t n = _log_monitors->count();
    for (uint32_t i = 0; i < n; ++i) {
        Ref<Object> o = _log_monitors->get(i);
        LogMonitor* m = static_cast<LogMonitor*>(o.get());
        if (m->callback == monitor) {
            m->removed = true;
            _log_monitors->removeAt(i);
            return;
        }
    }
}

void Log::_send(const String* subsystem, uint8_t level, const String* message) {
    if (level < _log_minLevel || !message) return;

    Ref<String> line;
    if (subsystem && subsystem->byteLength() > 0) {
        line = String::withString(subsystem);
        line->appendCString(": ");
        line->append(message);
    } else {
        line = const_cast<String*>(message);
    }

    Ref<Object> sink = logger();
    if (Logger* l = asLogger(sink)) {
        if (level >= 3) l->error(line);
        else if (level == 2) l->warning(line);
        else if (level == 1) l->info(line);
        else if (jxProvides(sink, Protocol::Logger, JX_OP_LOG_DEBUG)) l->debug(line);
        else l->info(line);
    }

    if (_log_monitors && _log_monitors->count() > 0) {
        Ref<String> sub = subsystem ? Ref<String>(const_cast<String*>(subsystem)) : make<String>();
        // Monitors may add or remove monitors while they run. Walking a copy of
        // the list reaches every monitor that was there when the line started
        // and is still there when its turn comes, however the list shifts.
        Ref<Array> snapshot = Array::withArray(_log_monitors);
        const uint32_t n = snapshot->count();
        for (uint32_t i = 0; i < n; ++i) {
            Ref<Object> o = snapshot->get(i);
            LogMonitor* m = static_cast<LogMonitor*>(o.get());
            if (m->removed) continue;  // removed meanwhile
            if (!m->callback.isLive()) {
                m->removed = true;
                _log_monitors->remove(o);  // its target is gone
                continue;
            }
            m->callback(sub, level, message);
        }
    }
}

// ---- LogChannel -------------------------------------------------------------------------------------
Ref<String> LogChannel::description() const {
    const uint16_t fields[] = {minLevel_};
    return String::_classDescribe("LogChannel", fields, 1, 0);
}

void LogChannel::log(uint8_t level, const String* message) {
    if (level >= minLevel_) Log::_send(subsystem_, level, message);
}

void LogChannel::dealloc() {
    subsystem_ = nullptr;
    Object::dealloc();
}

// ---- ConsoleLogger ---------------------------------------------------------------------------------
Ref<String> ConsoleLogger::description() const {
    const uint16_t fields[] = {tty_, ttyChecked_};
    return String::_classDescribe("ConsoleLogger", fields, 2, 0);
}

bool ConsoleLogger::_tty() {
    if (!ttyChecked_) {
        ttyChecked_ = true;
#if defined(_WIN32)
        tty_ = false;
#else
        tty_ = isatty(1) != 0;
#endif
    }
    return tty_;
}

void ConsoleLogger::_emit(const char* colour, const char* reset, const char* prefix, const String* line) {
    const bool tty = _tty();
    Ref<String> s = make<String>();
    if (tty) s->appendCString(colour);
    s->appendCString(prefix);
    if (line) s->append(line);
    if (tty) s->appendCString(reset);
    s->appendByte('\n');
    Stdio::_emitStr(s->cString());
}

void ConsoleLogger::error(const String* line) { _emit("\x1b[31m", "\x1b[0m", "error: ", line); }
void ConsoleLogger::warning(const String* line) { _emit("\x1b[33m", "\x1b[0m", "warning: ", line); }
void ConsoleLogger::info(const String* line) { _emit("", "", "", line); }
void ConsoleLogger::debug(const String* line) { _emit("\x1b[2m", "\x1b[0m", "debug: ", line); }
