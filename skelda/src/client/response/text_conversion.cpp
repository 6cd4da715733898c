/*
 * Turns decoded or raw reply texts into strings and text components. Texts made of runs are
 * joined, listed or mapped run by run; attributed texts are cut at the ranges of their command and
 * style runs, which are sorted by start and then visited with one forward-moving cursor. The field
 * codecs at the end read straight from JSON and mostly use private, lighter records that borrow
 * the content or keep a single run. The same templates serve those records and the public
 * AttributedText, so both give the same components.
 */
#include "skelda/response/text_conversion.hpp"

#include "client/response/borrowed_string.hpp"
#include "client/response/text_codecs.hpp"
#include "util/few.hpp"
#include "util/utf16_cursor.hpp"

#include "base/unicode.hpp"
#include "base/utf8.hpp"

#include "json/record.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <variant>

namespace skelda::response {
namespace {

// Shared by the conversions that promise one component and were given a text that yields none.
json::Error at_least_one() { return json::invalid_length(0, "at least 1"); }

// Appends what `join_text_runs` makes of a `Text` (its simple form first, then its runs, then a
// plain string, with the same rules) without building the `Text`: most texts of a reply end up
// as one string, and the runs and their strings in between cost more than the reading. On
// false `out` is as it was.
bool append_joined_text(const json::Value& value, std::string& out)
{
    if (value.kind() == json::Kind::string) {
        out += value.string();
        return true;
    }
    // Neither a string nor an object can be any form of a text, so numbers, arrays and null end
    // here.
    if (value.kind() != json::Kind::object) return false;
    std::optional<json::Value> simple;
    std::optional<json::Value> runs;
    // Keys are counted because the three simple names fill one field and a duplicate makes that
    // form invalid. With {"text": "a", "content": "b"} the count is 2, the simple form is passed
    // over and only `runs` can still match.
    int simple_keys = 0;
    int runs_keys = 0;
    for (json::Member member : value.members()) {
        if (member.key == "text" || member.key == "simpleText" || member.key == "content") {
            ++simple_keys;
            simple = member.value;
        } else if (member.key == "runs") {
            ++runs_keys;
            runs = member.value;
        }
    }
    // A valid simple text wins over runs in the same object and may be empty: {"text": "", "runs":
    // [...]} appends nothing and still succeeds.
    if (simple_keys == 1 && simple->kind() == json::Kind::string) {
        out += simple->string();
        return true;
    }
    if (runs_keys != 1 || runs->kind() != json::Kind::array) return false;
    // Remembers the length so that a run failing halfway can be undone. With "x" in `out`, the
    // runs "a" and "b" give "xab"; if the second one fails, the string is cut back to "x".
    std::size_t kept = out.size();
    for (json::Value run : runs->items()) {
        // Recursion lets a run take any of the forms of a text, including runs of its own.
        if (!append_joined_text(run, out)) {
            out.resize(kept);
            return false;
        }
    }
    return true;
}

using FewStyleRuns = util::Few<StyleRun, 4>;

// The style runs of a text in place, dropping those that do not decode as the kept record does.
struct FewStyleRunsCodec {
    static json::Status decode(const json::Value& value, FewStyleRuns& out)
    {
        return json::decode_silently<StyleRun>(value, out);
    }
};

// This pair of overloads hides the different containers, so that sorted_runs works on the public
// record and on the borrowed one.
std::span<const StyleRun> style_runs_of(const json::SilentSkippingList<StyleRun>& runs) { return runs.items; }
std::span<const StyleRun> style_runs_of(const FewStyleRuns& runs) { return runs.items(); }

// An attributed text as the codecs read it: its content stays in the reply, since the cut
// copies the pieces it keeps anyway, and its style runs need no block of their own.
struct BorrowedAttributedText {
    // Points into the JSON value being read, so this record must not outlive it. The codecs below
    // keep it as a local and return only owned strings.
    std::string_view content;
    json::SilentSkippingList<CommandRun> command_runs;
    FewStyleRuns style_runs;
    json::SilentSkippingList<AttachmentRun> attachment_runs;

    static json::Status json_decode(const json::Value& value, BorrowedAttributedText& out)
    {
        static constexpr auto schema = json::record<BorrowedAttributedText>(
            "AttributedText", json::required<&BorrowedAttributedText::content, BorrowedString>("content"),
            json::defaulted<&BorrowedAttributedText::command_runs>("commandRuns"),
            json::defaulted<&BorrowedAttributedText::style_runs, FewStyleRunsCodec>("styleRuns"),
            json::defaulted<&BorrowedAttributedText::attachment_runs>("attachmentRuns"));
        return schema.decode(value, out);
    }
};

// One command or style run of an attributed text, in the order the cut visits them.
struct AttributedRun {
    // Null marks a style run. Otherwise it points into the command list of the source text, which
    // therefore has to stay alive and unchanged during the cut.
    const CommandRun* command = nullptr;
    model::RunStyle style;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};

// Trimmed, with no-break spaces made plain.
std::string clean_command_text(std::string_view text)
{
    std::string_view trimmed = base::unicode::trim(text);
    std::string cleaned;
    cleaned.reserve(trimmed.size());
    std::size_t pos = 0;
    while (pos < trimmed.size()) {
        std::size_t at = pos;
        char32_t code_point = base::utf8::decode_at(trimmed, pos);
        if (code_point == U'\u00A0') {
            cleaned.push_back(' ');
        } else {
            cleaned.append(trimmed.substr(at, pos - at));
        }
    }
    return cleaned;
}

// Returns a view into `text`, so the argument has to outlive the result. Leading space is skipped,
// " Site channel" gives "Site", and a blank text gives an empty view.
std::string_view first_word(std::string_view text)
{
    text = base::unicode::trim_start(text);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t at = pos;
        if (base::unicode::is_space(base::utf8::decode_at(text, pos))) return text.substr(0, at);
    }
    return text;
}

// Channel mentions come as "/name" or "• name"; a web link's label names the site.
std::string command_run_text(const CommandRun& run, std::string_view raw)
{
    std::string cleaned = clean_command_text(raw);
    std::string_view view = cleaned;
    // The prefix length is in bytes: the slash takes one, the bullet three in UTF-8. Text with
    // neither is returned just cleaned.
    std::size_t prefix = view.starts_with("/") ? 1 : view.starts_with("\u2022") ? 3 : 0;
    if (prefix == 0) return cleaned;
    std::string_view name = base::unicode::trim_start(view.substr(prefix));
    bool is_url = std::holds_alternative<NavigationEndpoint::Url>(run.on_tap.innertube_command.value);
    // Only web links take a site name, and only if the label has a first word. "/Name" with the
    // label "Site channel link" becomes "Site: Name"; without a usable label it becomes "Name".
    if (is_url && run.on_tap_options) {
        std::string_view word = first_word(run.on_tap_options->accessibility_info.accessibility_label);
        if (!word.empty()) return std::string(word) + ": " + std::string(name);
    }
    return std::string(name);
}

using SortedRuns = util::Few<AttributedRun, 4>;

// Merges command and style runs into one list ordered by start, as the cut can only move forward.
// The result points into `text`.
template <class Attributed>
SortedRuns sorted_runs(const Attributed& text)
{
    std::span<const StyleRun> style_runs = style_runs_of(text.style_runs);
    SortedRuns runs;
    runs.reserve(text.command_runs.items.size() + style_runs.size());
    for (const CommandRun& run : text.command_runs.items) {
        runs.push_back({&run, {}, run.start_index, run.length});
    }
    for (const StyleRun& run : style_runs) {
        // Medium weight is what counts as bold; a label read as Other adds no style.
        model::RunStyle style{run.weight_label == WeightLabel::Medium, run.italic,
                              run.strikethrough == Strikethrough::Single};
        // A run without a visible style would only split the text into more pieces, so its range
        // is left to the surrounding plain text.
        if (!style.bold && !style.italic && !style.strikethrough) continue;
        runs.push_back({nullptr, style, run.start_index, run.length});
    }
    // Compares with a strict less-than, so runs with equal starts keep their order. Commands were
    // added first and therefore come before a style that begins at the same place.
    auto earlier = [](const AttributedRun& a, const AttributedRun& b) { return a.start < b.start; };
    std::span<AttributedRun> order = runs.items();
    // The sort takes a buffer even for a few runs, and most texts have one at most.
    if (order.size() > 4) {
        std::stable_sort(order.begin(), order.end(), earlier);
    } else {
        // An insertion sort that swaps only strictly earlier runs and is thus as stable as the
        // branch above: starts 5, 2, 5 become 2, 5, 5 with the first 5 still ahead of the second.
        for (std::size_t i = 1; i < order.size(); ++i) {
            for (std::size_t j = i; j > 0 && earlier(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
        }
    }
    return runs;
}

// `process_txt_before` sees the components built so far as well as the text, and nothing is added
// when it returns an empty string.
void append_plain_before(model::TextComponents& components, std::string_view before)
{
    std::string plain = model::process_txt_before(components, before);
    if (!plain.empty()) components.push_back(model::TextComponent::plain(std::move(plain)));
}

// A `RichTextInternal` of which only the first run is kept: the later runs are read (one that
// fails fails the text, as in the full record) into one scratch run instead of a list.
struct FirstRunOfList {
    static json::Status decode(const json::Value& value, std::optional<RichTextRun>& out)
    {
        if (value.kind() != json::Kind::array) return std::unexpected(json::invalid_type(value, "a sequence"));
        out.reset();
        std::size_t index = 0;
        for (json::Value element : value.items()) {
            std::optional<RichTextRun> later;
            // The first run goes to `out`, each later one to a scratch value that ends with its
            // loop pass. They are decoded only so that a bad run is reported with its index, as a
            // full list would do.
            RichTextRun& run = index == 0 ? out.emplace() : later.emplace();
            if (auto status = RichTextRun::json_decode(element, run); !status) {
                return std::unexpected(json::at(std::move(status.error()), index));
            }
            ++index;
        }
        return {};
    }
};

struct FirstRichTextRun {
    // Empty both when `runs` is missing and when the list has no elements; FirstTextComponent
    // turns either case into an error.
    std::optional<RichTextRun> first;

    static json::Status json_decode(const json::Value& value, FirstRichTextRun& out)
    {
        // Carries the name of the full record so that its errors read the same.
        static constexpr auto schema = json::record<FirstRichTextRun>(
            "RichTextInternal", json::defaulted<&FirstRichTextRun::first, FirstRunOfList>("runs"));
        return schema.decode(value, out);
    }
};

// Both attributed forms, kept and borrowed, cut alike.
template <class Attributed>
model::TextComponents components_of(const Attributed& text)
{
    SortedRuns sorted = sorted_runs(text);
    std::span<const AttributedRun> runs = sorted.items();
    const auto& attachments = text.attachment_runs.items;
    // Only the first attachment is looked at, and what it says is attached to every command and
    // style component, not to the plain pieces.
    model::Verification verification =
        attachments.empty() ? model::Verification{} : verification_from(attachments.front());

    model::TextComponents components;
    // A lower estimate, not a limit: n runs can give up to 2n + 1 components when there is plain
    // text around each of them.
    components.reserve(runs.size() + 1);
    // Run offsets count UTF-16 units while the content is UTF-8, so they cannot be used as byte
    // positions directly.
    util::Utf16Cursor cursor(text.content);
    for (const AttributedRun& run : runs) {
        std::string_view before = cursor.take_until(run.start);
        std::string plain = model::process_txt_before(components, before);
        // The sum saturates because start and length come from the reply, and a wrapped sum would
        // give an end that lies before the start.
        std::string_view inside = cursor.take_until(util::saturating_add(run.start, run.length));
        if (!plain.empty()) components.push_back(model::TextComponent::plain(std::move(plain)));
        if (run.command == nullptr) {
            // Styled text is kept exactly as cut. Command text in the other branch is cleaned,
            // loses its prefix and gets no style.
            components.push_back(map_text_component(std::string(inside), run.style, std::nullopt, verification));
        } else {
            components.push_back(map_text_component(command_run_text(*run.command, inside), {},
                                                    run.command->on_tap.innertube_command, verification));
        }
    }
    // Whatever follows the last run; for a text without runs this is the whole content.
    append_plain_before(components, cursor.rest());
    return components;
}

// Cuts the whole text even though one component is kept, since the first may come from plain text
// or from a run.
template <class Attributed>
std::expected<model::TextComponent, json::Error> first_component_of(const Attributed& text)
{
    model::TextComponents components = components_of(text);
    if (components.empty()) return std::unexpected(at_least_one());
    return std::move(components.front());
}

// Joins the component texts and not the raw content, so the edits of the cut show up in the
// string: a command on "/Name" contributes "Name".
template <class Attributed>
std::string string_of(const Attributed& text)
{
    std::string joined;
    for (const model::TextComponent& component : components_of(text)) joined += component.text;
    return joined;
}

} // namespace

// The order of the checks does not matter here, since the variant holds exactly one form.
// append_joined_text has to give the same string for the same JSON.
std::string join_text_runs(const Text& text)
{
    if (const auto* simple = std::get_if<Text::Simple>(&text.value)) return simple->text;
    if (const auto* plain = std::get_if<std::string>(&text.value)) return *plain;
    std::string joined;
    for (const std::string& run : std::get<Text::Runs>(text.value).runs) joined += run;
    return joined;
}

// Runs stay separate entries, while the other two forms give a list of one, even if that one
// string is empty.
std::vector<std::string> text_to_string_list(Text text)
{
    if (auto* runs = std::get_if<Text::Runs>(&text.value)) return std::move(runs->runs);
    if (auto* simple = std::get_if<Text::Simple>(&text.value)) return {std::move(simple->text)};
    return {std::move(std::get<std::string>(text.value))};
}

// Later runs are dropped, and a text without runs is an error rather than an empty component.
std::expected<model::TextComponent, json::Error> first_text_component(RichTextInternal text)
{
    if (text.runs.empty()) return std::unexpected(at_least_one());
    return text_component_from(std::move(text.runs.front()));
}

// Maps run by run without joining or skipping, so the result has as many components as the text
// has runs.
model::TextComponents runs_to_text_components(RichTextInternal text)
{
    model::TextComponents components;
    components.reserve(text.runs.size());
    for (RichTextRun& run : text.runs) components.push_back(text_component_from(std::move(run)));
    return components;
}

model::TextComponents attributed_text_components(const AttributedText& text) { return components_of(text); }

std::expected<model::TextComponent, json::Error> first_attributed_component(const AttributedText& text)
{
    return first_component_of(text);
}

std::string attributed_text_string(const AttributedText& text) { return string_of(text); }

std::string to_plaintext(const model::richtext::RichText& text)
{
    return model::to_plaintext_yt_host(text, model::default_web_origin);
}

json::Status JoinedText::decode(const json::Value& value, std::string& out)
{
    // append_joined_text adds to what is there, so old content has to go first. It also means that
    // `out` is empty after a failure.
    out.clear();
    if (append_joined_text(value, out)) return {};
    // While errors are quiet, an empty one is returned and the message is not built.
    if (json::errors_quiet()) return std::unexpected(json::Error{});
    return std::unexpected(json::custom_error("data did not match any variant of untagged enum Text"));
}

json::Status RunComponents::decode(const json::Value& value, model::TextComponents& out)
{
    RichTextInternal text;
    // Decoding into a local leaves `out` as it was if the text fails.
    if (auto status = RichTextInternal::json_decode(value, text); !status) return status;
    out = runs_to_text_components(std::move(text));
    return {};
}

json::Status AttributedComponents::decode(const json::Value& value, model::TextComponents& out)
{
    BorrowedAttributedText text;
    if (auto status = BorrowedAttributedText::json_decode(value, text); !status) return status;
    // The components own their strings, so nothing in `out` refers to the borrowed record or the
    // reply.
    out = components_of(text);
    return {};
}

json::Status TextList::decode(const json::Value& value, std::vector<std::string>& out)
{
    // Builds the full Text, unlike JoinedText, because the runs have to stay apart.
    Text text;
    if (auto status = Text::json_decode(value, text); !status) return status;
    out = text_to_string_list(std::move(text));
    return {};
}

json::Status FirstTextComponent::decode(const json::Value& value, model::TextComponent& out)
{
    FirstRichTextRun text;
    if (auto status = FirstRichTextRun::json_decode(value, text); !status) return status;
    // `runs` may be missing without failing the record, so the check for a first run is needed
    // here.
    if (!text.first) return std::unexpected(at_least_one());
    out = text_component_from(std::move(*text.first));
    return {};
}

json::Status AttributedString::decode(const json::Value& value, std::string& out)
{
    BorrowedAttributedText text;
    if (auto status = BorrowedAttributedText::json_decode(value, text); !status) return status;
    out = string_of(text);
    return {};
}

json::Status FirstAttributedComponent::decode(const json::Value& value, model::TextComponent& out)
{
    BorrowedAttributedText text;
    if (auto status = BorrowedAttributedText::json_decode(value, text); !status) return status;
    // Shares the cut with the other attributed codecs; `out` is assigned only once a component
    // exists.
    auto component = first_component_of(text);
    if (!component) return std::unexpected(std::move(component.error()));
    out = std::move(*component);
    return {};
}

json::Status LinkedAttributedComponent::decode(const json::Value& value, model::TextComponent& out)
{
    BorrowedAttributedText text;
    if (auto status = BorrowedAttributedText::json_decode(value, text); !status) return status;
    model::TextComponents components = components_of(text);
    // The check also guards the fallback to `front` below, which needs a non-empty list.
    if (components.empty()) return std::unexpected(at_least_one());
    auto linked = std::find_if(components.begin(), components.end(),
                               [](const model::TextComponent& component) { return component.link.has_value(); });
    // Either branch names an element of the local list, so the chosen component is moved out and
    // not copied.
    out = std::move(linked != components.end() ? *linked : components.front());
    return {};
}

json::Status TextBox::json_decode(const json::Value& value, TextBox& out)
{
    static constexpr auto schema = json::record<TextBox>("TextBox", json::required<&TextBox::text, JoinedText>("text"));
    return schema.decode(value, out);
}

json::Status TextComponentBox::json_decode(const json::Value& value, TextComponentBox& out)
{
    // Picks the component with a link, so for a byline the box holds the linked name and not the
    // words before it.
    static constexpr auto schema = json::record<TextComponentBox>(
        "TextComponentBox", json::required<&TextComponentBox::text, LinkedAttributedComponent>("text"));
    return schema.decode(value, out);
}

} // namespace skelda::response
