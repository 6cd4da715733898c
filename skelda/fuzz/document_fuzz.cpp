// Feeds arbitrary bodies through the search and trending document decoders, and through the
// attributed-text cut, whose ranges come from the reply.

#include "skelda/response/error_body.hpp"
#include "skelda/response/search.hpp"
#include "skelda/response/text_conversion.hpp"
#include "skelda/response/trends.hpp"

#include "json/document.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view body(reinterpret_cast<const char*>(data), size);
    using namespace skelda::response;

    if (auto search = search::decode_search(body); !search) (void)search.error().text();
    if (auto trending = trends::decode_trending(body); !trending) (void)trending.error().text();
    (void)decode_error_response(body);
    (void)decode_token_reply(body);

    if (auto text = json::decode_document<AttributedText>(body)) {
        (void)to_plaintext(attributed_text_components(*text));
        (void)first_attributed_component(*text);
    }
    return 0;
}
