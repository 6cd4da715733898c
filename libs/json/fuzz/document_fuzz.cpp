// Feeds arbitrary bodies through the document entry with a small set of record forms, and checks
// that the compact text of every tree that decodes reads back to the same text (the first write
// may merge repeated keys, so the text is the fixed point, not the tree).

#include "../tests/test_records.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view body(reinterpret_cast<const char*>(data), size);
    using namespace json::testing;
    (void)parse<Page>(body);
    (void)parse<Action>(body);
    (void)parse<Section>(body);
    (void)parse<Endpoint>(body);
    (void)parse<json::ContentsContainer<json::SilentSkippingList<Continuation>>>(body);

    auto tree = parse<json::Tree>(body);
    if (tree) {
        std::string compact = json::write_compact(*tree);
        auto again = parse<json::Tree>(compact);
        if (!again || json::write_compact(*again) != compact) std::abort();
        (void)json::write_pretty(*tree);
    } else {
        (void)tree.error().text();
    }
    return 0;
}
