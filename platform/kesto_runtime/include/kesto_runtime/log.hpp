#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kesto_runtime::log {

enum class Level { Trace, Debug, Info, Warn, Error };

struct Field {
    std::string key;
    std::string value;
    friend bool operator==(const Field&, const Field&) = default;
};

template <class V>
Field field(std::string_view key, const V& value)
{
    return {std::string(key), fmt::format("{}", value)};
}

// "message key=value key2=\"with space\"": values that would break the key=value form are quoted.
std::string render(std::string_view message, const std::vector<Field>& fields);

// A log message is fixed text written at the call: only a string literal converts. Outside text
// (errors, names, paths) goes in fields, where it is quoted and cannot pose as the message.
class Message {
public:
    template <std::size_t N>
    consteval Message(const char (&text)[N]) : text_(text, N - 1)
    {
    }
    constexpr std::string_view text() const { return text_; }

private:
    std::string_view text_;
};

// One named logger per module ("ambro::app", "ambro::history_store"). Levels follow SPDLOG_LEVEL
// (for example "warn,ambro::api=debug"); the default is info.
class Logger {
public:
    explicit Logger(std::string target);

    void write(Level level, Message message, std::initializer_list<Field> fields = {}) const;
    void trace(Message message, std::initializer_list<Field> fields = {}) const
    {
        write(Level::Trace, message, fields);
    }
    void debug(Message message, std::initializer_list<Field> fields = {}) const
    {
        write(Level::Debug, message, fields);
    }
    void info(Message message, std::initializer_list<Field> fields = {}) const { write(Level::Info, message, fields); }
    void warn(Message message, std::initializer_list<Field> fields = {}) const { write(Level::Warn, message, fields); }
    void error(Message message, std::initializer_list<Field> fields = {}) const
    {
        write(Level::Error, message, fields);
    }

    bool enabled(Level level) const;
    const std::string& target() const { return target_; }

private:
    std::string target_;
    std::shared_ptr<void> sink_; // the wrapped logger; its type stays out of this header
};

// An open span as a record carries it: its name and the fields it was entered with.
struct SpanRecord {
    std::string name;
    std::vector<Field> fields;
    friend bool operator==(const SpanRecord&, const SpanRecord&) = default;
};

// A named stretch of work and the arguments it began with. Every record written on this thread
// while it lives carries it, and the spans around it, outermost first; the rendered line begins
// "outer{key=value}:inner{}: ". Spans nest in the order they are entered and leave in reverse.
class Span {
public:
    explicit Span(Message name, std::initializer_list<Field> fields = {});
    ~Span();
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;
};

// The spans open on this thread, outermost first.
std::vector<SpanRecord> current_spans();

struct Record {
    std::string target;
    Level level;
    std::string message;
    std::vector<Field> fields;
    // Outermost first.
    std::vector<SpanRecord> spans = {};
};

// Collects every record written while it lives, whatever the level filter says (for tests).
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<Record> records() const;
    // True when a record of the level has this message, alone or rendered with its fields.
    bool contains(Level level, std::string_view message) const;
};

} // namespace kesto_runtime::log
