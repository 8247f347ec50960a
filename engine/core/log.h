// The engine's log: three levels, one line per message ("[I] text", "[W] text", "[E] text"), a
// line break inside a message written as "\n". Sinks receive every line: standard error, a file,
// and captures that tests and the automation runner read back. Safe to call from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pelumo {

enum class LogLevel { Info, Warning, Error };

// "[I] text" with every line feed written as the two characters "\n" and carriage returns
// dropped, so one message is always one line.
std::string format_log_line(LogLevel level, std::string_view message);

class LogSink {
public:
    virtual ~LogSink() = default;
    // `line` is already formatted; `message` is the raw text.
    virtual void write(LogLevel level, std::string_view message, std::string_view line) = 0;
};

class Log {
public:
    static void info(std::string_view message) { write(LogLevel::Info, message); }
    static void warn(std::string_view message) { write(LogLevel::Warning, message); }
    static void error(std::string_view message) { write(LogLevel::Error, message); }
    static void write(LogLevel level, std::string_view message);

    static void add_sink(std::shared_ptr<LogSink> sink);
    static void remove_sink(const std::shared_ptr<LogSink>& sink);
    // Standard error is a sink that is on by default; tests and tools may turn it off.
    static void set_stderr(bool enabled);
};

class StderrSink final : public LogSink {
public:
    void write(LogLevel, std::string_view, std::string_view line) override;
};

// Appends every line to a file, flushed per line so a crash loses nothing already logged.
class FileSink final : public LogSink {
public:
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    bool ok() const { return file_ != nullptr; }
    void write(LogLevel, std::string_view, std::string_view line) override;

private:
    std::FILE* file_ = nullptr;
};

struct LogEntry {
    LogLevel level;
    std::string message;
};

// Keeps the lines written while it is attached. Attach with LogCapture::attach(), which removes
// it again when the returned pointer is released.
class LogCapture final : public LogSink {
public:
    static std::shared_ptr<LogCapture> attach(std::size_t max_entries = 100000);
    ~LogCapture() override;

    void write(LogLevel level, std::string_view message, std::string_view line) override;
    std::vector<LogEntry> entries() const;
    std::vector<std::string> messages() const;
    // True when some message contains `text`.
    bool contains(std::string_view text) const;
    // How many messages contain `text`.
    std::size_t count(std::string_view text) const;
    // Positions count every line ever captured, also those dropped once `max_entries` is passed,
    // so a reader can remember where it stopped. find() gives the position of the first message
    // at or after `from` containing `text`, or npos; size() the position after the last line.
    std::size_t find(std::string_view text, std::size_t from = 0) const;
    std::size_t size() const;
    void clear();

private:
    explicit LogCapture(std::size_t max_entries) : max_entries_(max_entries) {}
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
    std::size_t max_entries_;
    std::size_t dropped_ = 0;
};

}  // namespace pelumo
