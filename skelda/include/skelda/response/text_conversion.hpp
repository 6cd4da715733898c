#pragma once

#include "skelda/model/text_component.hpp"
#include "skelda/response/text.hpp"

#include "json/decode.hpp"
#include "json/error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace skelda::response {

// What records keep of the service's text shapes.
std::string join_text_runs(const Text& text);
std::vector<std::string> text_to_string_list(Text text);
std::expected<model::TextComponent, json::Error> first_text_component(RichTextInternal text);
model::TextComponents runs_to_text_components(RichTextInternal text);
// Cuts the content along its command and style runs; ranges count UTF-16 units and never
// reach outside the content.
model::TextComponents attributed_text_components(const AttributedText& text);
std::expected<model::TextComponent, json::Error> first_attributed_component(const AttributedText& text);
std::string attributed_text_string(const AttributedText& text);
std::string to_plaintext(const model::richtext::RichText& text);

// Mapping of decoded runs into the package's text model.
model::TextComponent text_component_from(RichTextRun run);
model::TextComponent map_text_component(std::string text, model::RunStyle style,
                                        const std::optional<NavigationEndpoint>& endpoint,
                                        model::Verification verification);
model::Verification verification_from(const AttachmentRun& run);

// A text kept as one string.
struct TextBox {
    std::string text;

    friend bool operator==(const TextBox&, const TextBox&) = default;
    static json::Status json_decode(const json::Value& value, TextBox& out);
};

// An attributed text kept as its first component.
struct TextComponentBox {
    model::TextComponent text;

    friend bool operator==(const TextComponentBox&, const TextComponentBox&) = default;
    static json::Status json_decode(const json::Value& value, TextComponentBox& out);
};

} // namespace skelda::response
