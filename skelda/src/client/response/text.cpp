/*
 * Decodes the two families of rich text found in replies: texts made of runs, and attributed
 * texts, which are one string with ranges laid over it. Each decoder fills a plain record and
 * leaves links and styles as data; turning them into strings or components is the work of the
 * conversion functions. Text is the loosest form, a variant for a simple text, a list of runs or a
 * bare string. The two private codecs map style labels to enums and keep unfamiliar labels as
 * Other.
 */
#include "skelda/response/text.hpp"

#include "client/response/text_codecs.hpp"
#include "client/response/unit_enum.hpp"

#include "json/enums.hpp"
#include "json/record.hpp"

namespace skelda::response {
namespace {

// Medium is the weight that the conversion later shows as bold. Any other label becomes Other and
// leaves the text unmarked, so a new weight does not fail the style run.
struct WeightLabelCodec {
    static json::Status decode(const json::Value& value, WeightLabel& out)
    {
        static constexpr auto schema =
            json::unit_enum<WeightLabel>("WeightLabel", json::unit<WeightLabel::Medium>("FONT_WEIGHT_MEDIUM"),
                                         json::fallback<WeightLabel::Other>("Other"));
        return decode_unit_or_empty_payload(schema, value, out);
    }
};

// Works like the weight codec: Single counts as struck through later on, Other does not.
struct StrikethroughCodec {
    static json::Status decode(const json::Value& value, Strikethrough& out)
    {
        static constexpr auto schema =
            json::unit_enum<Strikethrough>("Strikethrough", json::unit<Strikethrough::Single>("LINE_STYLE_SINGLE"),
                                           json::fallback<Strikethrough::Other>("Other"));
        return decode_unit_or_empty_payload(schema, value, out);
    }
};

} // namespace

json::Status Text::Runs::json_decode(const json::Value& value, Runs& out)
{
    // Each run is read with JoinedText and stored as one string, so a run may itself be a text
    // with runs. `object_only` limits this form to objects.
    static constexpr auto schema =
        json::variant_record<Runs>("Text::Runs", json::required<&Runs::runs, JoinedTextList>("runs")).object_only();
    return schema.decode(value, out);
}

json::Status Text::json_decode(const json::Value& value, Text& out)
{
    // No key names the form, so the shape of the value decides which alternative is filled.
    // append_joined_text repeats the outcome by hand for the common case of a single string and
    // has to change together with this variant.
    static constexpr auto schema = json::untagged<&Text::value>("Text");
    return schema.decode(value, out);
}

json::Status RichTextRun::json_decode(const json::Value& value, RichTextRun& out)
{
    // A run keeps its text when its link cannot be read; the endpoint then simply falls back to
    // its default.
    static constexpr auto schema = json::record<RichTextRun>(
        "RichTextRun", json::required<&RichTextRun::text>("text"),
        json::defaulted_on_error<&RichTextRun::navigation_endpoint>("navigationEndpoint"),
        json::defaulted<&RichTextRun::bold>("bold"), json::defaulted<&RichTextRun::italic>("italic"),
        json::defaulted<&RichTextRun::strikethrough>("strikethrough"));
    return schema.decode(value, out);
}

json::Status RichTextInternal::json_decode(const json::Value& value, RichTextInternal& out)
{
    // A text without `runs` decodes to an empty list. Conversions that need a first run report
    // that as an error of their own.
    static constexpr auto schema =
        json::record<RichTextInternal>("RichTextInternal", json::defaulted<&RichTextInternal::runs>("runs"));
    return schema.decode(value, out);
}

json::Status AccessibilityInfo::json_decode(const json::Value& value, AccessibilityInfo& out)
{
    // command_run_text takes the first word of this label as the name of the linked site.
    static constexpr auto schema = json::record<AccessibilityInfo>(
        "AccessibilityInfo", json::required<&AccessibilityInfo::accessibility_label>("accessibilityLabel"));
    return schema.decode(value, out);
}

json::Status AttributedTextOnTapOptions::json_decode(const json::Value& value, AttributedTextOnTapOptions& out)
{
    static constexpr auto schema = json::record<AttributedTextOnTapOptions>(
        "AttributedTextOnTapOptions",
        json::required<&AttributedTextOnTapOptions::accessibility_info>("accessibilityInfo"));
    return schema.decode(value, out);
}

json::Status AccessibilityData::json_decode(const json::Value& value, AccessibilityData& out)
{
    static constexpr auto schema =
        json::record<AccessibilityData>("AccessibilityData", json::required<&AccessibilityData::label>("label"));
    return schema.decode(value, out);
}

json::Status AccessibilityText::json_decode(const json::Value& value, AccessibilityText& out)
{
    static constexpr auto schema = json::record<AccessibilityText>(
        "AccessibilityText", json::required<&AccessibilityText::accessibility_data>("accessibilityData"));
    return schema.decode(value, out);
}

json::Status CommandRun::json_decode(const json::Value& value, CommandRun& out)
{
    // The range is cut with a UTF-16 cursor, so start and length count UTF-16 units and not bytes
    // of the stored UTF-8. The tap options only improve the shown text, so a failure in them does
    // not lose the link.
    static constexpr auto schema = json::record<CommandRun>(
        "CommandRun", json::required<&CommandRun::start_index>("startIndex"),
        json::required<&CommandRun::length>("length"), json::required<&CommandRun::on_tap>("onTap"),
        json::defaulted_on_error<&CommandRun::on_tap_options>("onTapOptions"));
    return schema.decode(value, out);
}

json::Status StyleRun::json_decode(const json::Value& value, StyleRun& out)
{
    // Start and length are required because a style without a range cannot be placed; the styles
    // themselves are defaulted, and a run that ends up with none of them is dropped during the
    // cut.
    static constexpr auto schema = json::record<StyleRun>(
        "StyleRun", json::required<&StyleRun::start_index>("startIndex"), json::required<&StyleRun::length>("length"),
        json::defaulted<&StyleRun::weight_label, WeightLabelCodec>("weightLabel"),
        json::defaulted<&StyleRun::italic>("italic"),
        json::defaulted<&StyleRun::strikethrough, StrikethroughCodec>("strikethrough"));
    return schema.decode(value, out);
}

json::Status AttributedText::json_decode(const json::Value& value, AttributedText& out)
{
    // BorrowedAttributedText in the conversion code reads the same four keys under the same name.
    // A change to the keys here has to be made there as well.
    static constexpr auto schema =
        json::record<AttributedText>("AttributedText", json::required<&AttributedText::content>("content"),
                                     json::defaulted<&AttributedText::command_runs>("commandRuns"),
                                     json::defaulted<&AttributedText::style_runs>("styleRuns"),
                                     json::defaulted<&AttributedText::attachment_runs>("attachmentRuns"));
    return schema.decode(value, out);
}

} // namespace skelda::response
