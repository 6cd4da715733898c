/*
 * Turns a logger call into one line on spdlog's stderr sink and, while a capture lives, into a
 * structured record as well. `Logger::write` stores the record first, under `capture_mutex`, and
 * applies the level filter only afterwards, so a capture also sees what the filter drops. Open
 * spans form a stack per thread that `Span` pushes and pops; `write` copies it into the record and
 * renders it as the line's prefix. The capture list is shared by the whole process.
 */
#include "kesto_runtime/log.hpp"

#include "kesto_runtime/thread.hpp"

#include "base/quote.hpp"

#include <spdlog/cfg/env.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>
#include <optional>

namespace kesto_runtime::log {
namespace {

spdlog::level::level_enum to_spdlog(Level level)
{
    switch (level) {
    case Level::Trace: return spdlog::level::trace;
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

bool needs_quotes(std::string_view value)
{
    // Without quotes an empty value would leave a bare "key=" in the line.
    if (value.empty()) return true;
    return std::any_of(value.begin(), value.end(), [](char c) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there,
        // count as below 0x20 and force quotes.
        return c == ' ' || c == '"' || c == '=' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}

std::shared_ptr<spdlog::logger> logger_for(const std::string& target)
{
    static std::once_flag configured;
    std::call_once(configured, [] {
        spdlog::cfg::load_env_levels();
        spdlog::set_pattern("[%Y-%m-%dT%H:%M:%S.%e] [%l] [%n] %v");
    });
    static std::mutex creation;
    // spdlog throws when a name is registered twice, so lookup and creation are one step under
    // this lock. Loggers with the same target share one spdlog logger.
    std::lock_guard lock(creation);
    if (auto existing = spdlog::get(target)) return existing;
    return spdlog::stderr_color_mt(target);
}

std::mutex capture_mutex;
std::optional<std::vector<Record>> capture_records;

thread_local std::vector<SpanRecord> open_spans;

// "outer{key=value}:inner{}: " for the spans open around a record.
std::string span_prefix(const std::vector<SpanRecord>& spans)
{
    std::string out;
    for (const auto& span : spans) {
        // With an empty message the result starts with the separator, as in " count=3", and the
        // erase drops it. Without fields nothing is erased and the span reads "attempt{}:".
        std::string fields = render("", span.fields);
        if (!fields.empty()) fields.erase(0, 1);
        out += span.name + "{" + fields + "}:";
    }
    if (!out.empty()) out.push_back(' ');
    return out;
}

} // namespace

Span::Span(Message name, std::initializer_list<Field> fields)
{
    open_spans.push_back({std::string(name.text()), fields});
}

// Pops whatever is on top, so a span must end on the thread that opened it, after the spans opened
// inside it.
Span::~Span() { open_spans.pop_back(); }

std::vector<SpanRecord> current_spans() { return open_spans; }

std::string render(std::string_view message, const std::vector<Field>& fields)
{
    std::string out(message);
    for (const auto& field : fields) {
        out.push_back(' ');
        out += field.key;
        out.push_back('=');
        if (needs_quotes(field.value)) {
            out += base::quoted(field.value);
        } else {
            out += field.value;
        }
    }
    return out;
}

Logger::Logger(std::string target) : target_(std::move(target)), sink_(logger_for(target_)) {}

bool Logger::enabled(Level level) const
{
    return static_cast<spdlog::logger*>(sink_.get())->should_log(to_spdlog(level));
}

void Logger::write(Level level, Message fixed, std::initializer_list<Field> fields) const
{
    const std::string_view message = fixed.text();
    {
        std::lock_guard lock(capture_mutex);
        if (capture_records) capture_records->push_back({target_, level, std::string(message), fields, open_spans});
    }
    if (!enabled(level)) return;
    std::vector<Field> all(fields);
    const std::string& thread = current_thread_name();
    // The thread name is added to the line only; a captured record does not have it.
    if (!thread.empty()) all.push_back({"thread", thread});
    static_cast<spdlog::logger*>(sink_.get())
        ->log(to_spdlog(level), "{}{}", span_prefix(open_spans), render(message, all));
}

Capture::Capture()
{
    std::lock_guard lock(capture_mutex);
    // Captures do not nest: a second one empties the shared list, and the first to end closes it
    // for both.
    capture_records.emplace();
}

Capture::~Capture()
{
    std::lock_guard lock(capture_mutex);
    capture_records.reset();
}

std::vector<Record> Capture::records() const
{
    std::lock_guard lock(capture_mutex);
    return capture_records ? *capture_records : std::vector<Record>{};
}

bool Capture::contains(Level level, std::string_view message) const
{
    auto all = records();
    return std::any_of(all.begin(), all.end(), [&](const Record& r) {
        // A record "m" with count=3 matches both "m" and "m count=3"; spans are not part of the
        // comparison.
        return r.level == level && (r.message == message || render(r.message, r.fields) == message);
    });
}

} // namespace kesto_runtime::log
