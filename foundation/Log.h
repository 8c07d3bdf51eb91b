// Logging: one process-wide place for diagnostic lines. Log filters lines by a
// global minimum level and hands each one to the installed sink (a Logger) and
// to every monitor; LogChannel is a per-subsystem handle with its own minimum;
// ConsoleLogger, the default sink, writes prefixed lines to standard output,
// coloured only on a terminal.
//
// The logging state is process-wide and unguarded: install sinks, create
// channels, add monitors and send lines from one thread at a time.
//
// Sections: Logger protocol · LogChannel · Log · ConsoleLogger.
#pragma once

#include <cstdint>

#include "foundation/Callback.h"
#include "foundation/Object.h"
#include "foundation/String.h"

// ---- Logger protocol --------------------------------------------------------------------
namespace Protocol {
constexpr uint32_t Logger = jxFnv1a("Logger");
}

// Operation bits of the Logger protocol, in its order; debug is optional.
enum : uint32_t {
    JX_OP_LOG_ERROR = 1,
    JX_OP_LOG_WARNING = 2,
    JX_OP_LOG_INFO = 4,
    JX_OP_LOG_DEBUG = 8,
    JX_OP_LOGGER_REQUIRED = 7,
    JX_OP_LOGGER_ALL = 15,
};

// A sink: an Object that also derives from Logger and lists Protocol::Logger in
// its class record (with JX_OP_LOG_DEBUG when it has a debug of its own; without
// it, debug lines arrive through info). Each operation gets the finished line.
class JX_API Logger {
public:
    virtual void error(const String* line) = 0;
    virtual void warning(const String* line) = 0;
    virtual void info(const String* line) = 0;
    virtual void debug(const String* line) { info(line); }

protected:
    ~Logger() = default;
};

// ---- LogChannel -------------------------------------------------------------------------------
class JX_API LogChannel : public Object {
    JX_CLASS(LogChannel, Object)
public:
    LogChannel() = default;

    Ref<String> description() const override;  // "<LogChannel>(minLevel)"

    virtual void debug(const String* message) { log(0, message); }
    virtual void error(const String* message) { log(3, message); }
    virtual void info(const String* message) { log(1, message); }
    // Sends the line when level reaches the channel's minimum (the global one
    // applies as well).
    virtual void log(uint8_t level, const String* message);
    virtual void setMinLevel(uint8_t level) { minLevel_ = level; }
    virtual void warning(const String* message) { log(2, message); }

    // Formatting forms; debug skips the formatting when either minimum drops it.
    template <class... A> void debug(const char* format, const A&... args);
    template <class... A> void error(const char* format, const A&... args) { logFormat(3, format, args...); }
    template <class... A> void info(const char* format, const A&... args) { logFormat(1, format, args...); }
    template <class... A> void warning(const char* format, const A&... args) { logFormat(2, format, args...); }

    const String* subsystem() const { return subsystem_.get(); }
    uint8_t minLevel() const { return minLevel_; }
    void _setSubsystem(const String* name) { subsystem_ = const_cast<String*>(name); }

protected:
    void dealloc() override;

private:
    template <class... A>
    void logFormat(uint8_t level, const char* format, const A&... args) {
        Ref<String> s = make<String>();
        s->appendFormat(format, args...);
        log(level, s);
    }

    Ref<String> subsystem_;
    uint8_t minLevel_ = 0;
};

// ---- Log ----------------------------------------------------------------------------------------
class JX_API Log {
public:
    // (subsystem, level, bare message); the subsystem is empty, not null, for
    // lines sent without one. The target is held weakly.
    using Monitor = Bound<void(const String*, uint8_t, const String*)>;

    // The installed sink; the first call without one installs a ConsoleLogger.
    // Null after setLogger(null).
    static Ref<Object> logger();
    // sink: an Object deriving from Logger, or null for none (lines still reach monitors).
    static void setLogger(Object* sink);
    static void setMinLevel(uint8_t level);
    static uint8_t minLevel();
    static constexpr uint8_t levelDebug() { return 0; }
    static constexpr uint8_t levelInfo() { return 1; }
    static constexpr uint8_t levelWarning() { return 2; }
    static constexpr uint8_t levelError() { return 3; }

    // The one channel of that name, made on first use and kept for the process.
    static Ref<LogChannel> forSubsystem(const String* name);

    static void addMonitor(const Monitor& monitor);
    // Removes the first entry with the same target and function, only that one.
    static void removeMonitor(const Monitor& monitor);

    static void error(const String* message) { _send(nullptr, 3, message); }
    static void warning(const String* message) { _send(nullptr, 2, message); }
    static void info(const String* message) { _send(nullptr, 1, message); }
    static void debug(const String* message) { _send(nullptr, 0, message); }

    template <class... A> static void error(const char* format, const A&... args) { sendFormat(3, format, args...); }
    template <class... A> static void warning(const char* format, const A&... args) { sendFormat(2, format, args...); }
    template <class... A> static void info(const char* format, const A&... args) { sendFormat(1, format, args...); }
    template <class... A> static void debug(const char* format, const A&... args) {
        if (minLevel() > 0) return;
        sendFormat(0, format, args...);
    }

    static void _send(const String* subsystem, uint8_t level, const String* message);

private:
    template <class... A>
    static void sendFormat(uint8_t level, const char* format, const A&... args) {
        Ref<String> s = make<String>();
        s->appendFormat(format, args...);
        _send(nullptr, level, s);
    }
};

template <class... A>
void LogChannel::debug(const char* format, const A&... args) {
    if (minLevel_ > 0 || Log::minLevel() > 0) return;
    logFormat(0, format, args...);
}

// ---- ConsoleLogger ----------------------------------------------------------------------------
class JX_API ConsoleLogger : public Object, public Logger {
    JX_CLASS(ConsoleLogger, Object)
public:
    ConsoleLogger() = default;

    Ref<String> description() const override;  // "<ConsoleLogger>(tty, ttyChecked)"

    // One line to standard output: colour and reset only on a terminal.
    virtual void _emit(const char* colour, const char* reset, const char* prefix, const String* line);
    // Whether standard output is a terminal; asked once, then cached. Always
    // false on Windows, so no escape sequence is ever written there.
    virtual bool _tty();
    void debug(const String* line) override;
    void error(const String* line) override;
    void info(const String* line) override;
    void warning(const String* line) override;

    bool tty() const { return tty_; }
    bool ttyChecked() const { return ttyChecked_; }

private:
    bool tty_ = false;
    bool ttyChecked_ = false;
};

// An internal record of the monitor list.
class JX_API LogMonitor : public Object {
    JX_CLASS(LogMonitor, Object)
public:
    LogMonitor() = default;
    Log::Monitor callback;
    // Set when the entry leaves the list, so a line being handed out over an
    // older copy of the list passes it by.
    bool removed = false;
};
