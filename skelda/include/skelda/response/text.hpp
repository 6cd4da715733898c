/*
 * Models text in three degrees of detail: plain display text, runs with links and simple styles,
 * and attributed text whose links, styles and attachments are ranges over one content string. Runs
 * carry their own piece of text, whereas attributed ranges mean nothing without the content they
 * point into. The accessibility types carry labels that go with such text or with its links.
 */
#pragma once

#include "skelda/response/attachment.hpp"
#include "skelda/response/url_endpoint.hpp"

#include "json/decode.hpp"
#include "json/lists.hpp"
#include "json/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace skelda::response {

// A display text in the first of its three shapes that fits.
struct Text {
    // Its schema stands here so that a text of runs skips this alternative at a look at its keys.
    struct Simple {
        std::string text;
        friend bool operator==(const Simple&, const Simple&) = default;
        static constexpr auto json_schema()
        {
            // One field with three accepted key names: {"simpleText":"3 views"} and {"content":"3
            // views"} both give text "3 views". object_only keeps this alternative to JSON
            // objects, which leaves a bare string to the std::string alternative.
            return json::variant_record<Simple>("Text::Simple",
                                                json::required<&Simple::text>("text", "simpleText", "content"))
                .object_only();
        }
    };
    // Each element reduced to one string.
    struct Runs {
        // Only strings are kept, so links and styles of the runs are lost here; RichTextRun is the
        // form that keeps them. The full text is the elements joined in order.
        std::vector<std::string> runs;
        friend bool operator==(const Runs&, const Runs&) = default;
        static json::Status json_decode(const json::Value& value, Runs& out);
    };

    // A default Text holds Simple with an empty string. Readers must handle all three
    // alternatives, as the same words can arrive in any of them.
    std::variant<Simple, Runs, std::string> value;

    friend bool operator==(const Text&, const Text&) = default;
    static json::Status json_decode(const json::Value& value, Text& out);
};

struct RichTextRun {
    std::string text;
    std::optional<NavigationEndpoint> navigation_endpoint;
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;

    friend bool operator==(const RichTextRun&, const RichTextRun&) = default;
    static json::Status json_decode(const json::Value& value, RichTextRun& out);
};

struct RichTextInternal {
    std::vector<RichTextRun> runs;

    friend bool operator==(const RichTextInternal&, const RichTextInternal&) = default;
    static json::Status json_decode(const json::Value& value, RichTextInternal& out);
};

struct AccessibilityInfo {
    // A label directly in its object, whereas AccessibilityText has it one level lower, in
    // accessibility_data.label. The two shapes are not interchangeable.
    std::string accessibility_label;

    friend bool operator==(const AccessibilityInfo&, const AccessibilityInfo&) = default;
    static json::Status json_decode(const json::Value& value, AccessibilityInfo& out);
};

struct AttributedTextOnTapOptions {
    AccessibilityInfo accessibility_info;

    friend bool operator==(const AttributedTextOnTapOptions&, const AttributedTextOnTapOptions&) = default;
    static json::Status json_decode(const json::Value& value, AttributedTextOnTapOptions& out);
};

struct AccessibilityData {
    std::string label;

    friend bool operator==(const AccessibilityData&, const AccessibilityData&) = default;
    static json::Status json_decode(const json::Value& value, AccessibilityData& out);
};

struct AccessibilityText {
    AccessibilityData accessibility_data;

    friend bool operator==(const AccessibilityText&, const AccessibilityText&) = default;
    static json::Status json_decode(const json::Value& value, AccessibilityText& out);
};

// Ranges count UTF-16 code units of the attributed text's content.
struct CommandRun {
    // Not a byte offset into the std::string. In UTF-8 content "😀ab" the emoji takes 2 UTF-16
    // units but 4 bytes, so start_index 2 with length 1 means "a", which is byte 4.
    std::uint64_t start_index = 0;
    std::uint64_t length = 0;
    OnTap on_tap;
    std::optional<AttributedTextOnTapOptions> on_tap_options;

    friend bool operator==(const CommandRun&, const CommandRun&) = default;
    static json::Status json_decode(const json::Value& value, CommandRun& out);
};

// Every string but the named one gives the second value.
enum class WeightLabel : std::uint8_t { Medium, Other };
// The named value is 0 in both enums, so a zeroed one would mean Single or Medium. StyleRun starts
// its fields at Other so that a run without these settings stays unstyled.
enum class Strikethrough : std::uint8_t { Single, Other };

struct StyleRun {
    // Counted in UTF-16 units, as in CommandRun. The type does not tie the range to the content,
    // so check it against the content's length before cutting; start_index + length can wrap at 64
    // bits.
    std::uint64_t start_index = 0;
    std::uint64_t length = 0;
    WeightLabel weight_label = WeightLabel::Other;
    bool italic = false;
    Strikethrough strikethrough = Strikethrough::Other;

    friend bool operator==(const StyleRun&, const StyleRun&) = default;
    static json::Status json_decode(const json::Value& value, StyleRun& out);
};

struct AttributedText {
    // The three run lists index into this string, so trimming or replacing it makes their ranges
    // wrong. Text that no run covers is plain text and must still be kept.
    std::string content;
    json::SilentSkippingList<CommandRun> command_runs;
    json::SilentSkippingList<StyleRun> style_runs;
    json::SilentSkippingList<AttachmentRun> attachment_runs;

    friend bool operator==(const AttributedText&, const AttributedText&) = default;
    static json::Status json_decode(const json::Value& value, AttributedText& out);
};

} // namespace skelda::response
