/*
 * Sends each log message to standard error and to a shared list of sinks, and offers sinks that
 * append to a file or keep recent messages in memory. Log::write() formats the line once, then
 * passes level, raw message and line to the sinks in the order they were added. One registry mutex
 * guards the list and is held during delivery, so messages from different threads reach the sinks
 * one at a time. A sink must therefore not log, or add or remove sinks, from its own write(): the
 * mutex is not recursive.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace pelumo {
namespace {

struct LogRegistry {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    std::shared_ptr<StderrSink> stderr_sink = std::make_shared<StderrSink>();
    bool stderr_enabled = true;
};

// Built on first use, so logging works even from the constructors of other static objects.
LogRegistry& registry() {
    static LogRegistry r;
    return r;
}

char letter(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return 'I';
        case LogLevel::Warning: return 'W';
        case LogLevel::Error: return 'E';
    }
    return '?';
}

}  // namespace

// Keeps one message on one line: a line feed becomes a backslash and an n, and carriage returns
// are dropped. The extra 4 in the reserve is the prefix, such as "[I] ".
std::string format_log_line(LogLevel level, std::string_view message) {
    std::string line;
    line.reserve(message.size() + 4);
    line += '[';
    line += letter(level);
    line += "] ";
    for (char c : message) {
        if (c == '\n') {
            line += "\\n";
        } else if (c != '\r') {
            line += c;
        }
    }
    return line;
}

void Log::write(LogLevel level, std::string_view message) {
    // Formatted before the lock is taken, to keep the time other threads wait short.
    const std::string line = format_log_line(level, message);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.stderr_enabled) r.stderr_sink->write(level, message, line);
    for (const auto& sink : r.sinks) sink->write(level, message, line);
}

void Log::add_sink(std::shared_ptr<LogSink> sink) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.sinks.push_back(std::move(sink));
}

void Log::remove_sink(const std::shared_ptr<LogSink>& sink) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase(r.sinks, sink);
}

void Log::set_stderr(bool enabled) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.stderr_enabled = enabled;
}

void StderrSink::write(LogLevel, std::string_view, std::string_view line) {
    // Standard error is unbuffered: the line and its line feed go in one write, so a line costs
    // one system call and lines of different threads never run into each other.
    std::string out;
    out.reserve(line.size() + 1);
    out.append(line);
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stderr);
}

// Appends, so earlier content of the file stays. If the file cannot be opened, the sink remains
// usable but write() does nothing.
FileSink::FileSink(const std::string& path) : file_(std::fopen(path.c_str(), "ab")) {}

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

void FileSink::write(LogLevel, std::string_view, std::string_view line) {
    if (!file_) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    // Flushed after each line, so lines already logged are not left in the stdio buffer if the
    // process crashes.
    std::fflush(file_);
}

std::shared_ptr<LogCapture> LogCapture::attach(std::size_t max_entries) {
    std::shared_ptr<LogCapture> capture(new LogCapture(max_entries));
    Log::add_sink(capture);
    // The registry holds its own reference; hand out one that detaches when the caller lets go.
    return std::shared_ptr<LogCapture>(capture.get(), [capture](LogCapture*) mutable {
        Log::remove_sink(capture);
    });
}

LogCapture::~LogCapture() = default;

void LogCapture::write(LogLevel level, std::string_view message, std::string_view) {
    // The capture has its own mutex because its readers do not hold the registry's.
    std::lock_guard lock(mutex_);
    // When full, the oldest entry goes and dropped_ counts it, which lets find() and size() keep
    // numbering messages by arrival rather than by slot.
    if (entries_.size() >= max_entries_) {
        entries_.erase(entries_.begin());
        ++dropped_;
    }
    entries_.push_back({level, std::string(message)});
}

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> LogCapture::messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.message);
    return out;
}

bool LogCapture::contains(std::string_view text) const { return find(text) != std::string::npos; }

// Counts matching messages, not occurrences within them, and only among entries still held.
std::size_t LogCapture::count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const auto& e) {
        return e.message.find(text) != std::string::npos;
    }));
}

std::size_t LogCapture::find(std::string_view text, std::size_t from) const {
    std::lock_guard lock(mutex_);
    // Turns an arrival number into a slot: with 3 dropped, from = 5 starts at slot 2, and from = 1
    // starts at slot 0. A hit in slot 2 is returned as 5 again.
    std::size_t i = from > dropped_ ? from - dropped_ : 0;
    for (; i < entries_.size(); ++i) {
        if (entries_[i].message.find(text) != std::string::npos) return i + dropped_;
    }
    return std::string::npos;
}

// Includes dropped entries, so a size taken earlier can be passed to find() as `from` to search
// only what was logged since, as long as clear() was not called in between.
std::size_t LogCapture::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size() + dropped_;
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace pelumo
