#pragma once

#include <fmt/format.h>

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace ambro {

// Text in double quotes with quotes, backslashes and control bytes escaped.
std::string quoted(std::string_view text);

// Builds the record form `Name { field: value, ... }`; a record without fields is its bare name.
class DebugRecord {
public:
    explicit DebugRecord(std::string_view type_name) : out_(type_name) {}

    DebugRecord& text(std::string_view name, std::string_view value) { return raw(name, quoted(value)); }
    DebugRecord& optional_text(std::string_view name, const std::optional<std::string>& value)
    {
        return raw(name, value ? "Some(" + quoted(*value) + ")" : std::string("None"));
    }
    DebugRecord& flag(std::string_view name, bool value) { return raw(name, value ? "true" : "false"); }
    template <class T>
        requires(std::integral<T> || std::floating_point<T>) && (!std::same_as<T, bool>)
    DebugRecord& number(std::string_view name, T value)
    {
        return raw(name, fmt::format("{}", value));
    }
    DebugRecord& raw(std::string_view name, std::string_view rendered);

    std::string finish();

private:
    std::string out_;
    bool has_fields_ = false;
};

} // namespace ambro
