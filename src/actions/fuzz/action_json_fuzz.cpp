#include "actions/action_json.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Any text either decodes to a value whose encoding decodes to the same value, or fails cleanly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto action = ambro::action_from_json(text)) {
        if (ambro::action_from_json(ambro::to_json(*action)) != *action) std::abort();
    }
    if (auto operation = ambro::operation_from_json(text)) {
        if (ambro::operation_from_json(ambro::to_json(*operation)) != *operation) std::abort();
    }
    return 0;
}
