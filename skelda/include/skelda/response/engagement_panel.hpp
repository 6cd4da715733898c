/*
 * Models two parts of a video page: the sections of the result column and the side panels.
 * `ItemSection` leads to the comment count and to the continuation for the first comments page, or
 * to a note in its place. `EngagementPanel` leads to the chapter lists and to the comments header
 * with its sort options. Both use a variant chosen by a tag in the JSON, with `json::Skipped` for
 * the rest, so a reader goes through the list of sections or panels and picks out the alternatives
 * it needs.
 */
#pragma once

#include "skelda/model/text_component.hpp"
#include "skelda/response/comment_header.hpp"
#include "skelda/response/containers.hpp"
#include "skelda/response/continuation.hpp"
#include "skelda/response/thumbnail.hpp"

#include "json/decode.hpp"
#include "json/enums.hpp"
#include "json/lists.hpp"
#include "json/record.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace skelda::response::video_details {

struct CommentsEntryPointHeaderRenderer {
    // Text as displayed, not a number; a count such as "2k" has already lost its exact value.
    std::string comment_count;

    friend bool operator==(const CommentsEntryPointHeaderRenderer&, const CommentsEntryPointHeaderRenderer&) = default;
    static json::Status json_decode(const json::Value& value, CommentsEntryPointHeaderRenderer& out);
};

struct ItemSectionCommentCount {
    CommentsEntryPointHeaderRenderer comments_entry_point_header_renderer;

    friend bool operator==(const ItemSectionCommentCount&, const ItemSectionCommentCount&) = default;
    static json::Status json_decode(const json::Value& value, ItemSectionCommentCount& out);
};

struct ItemSectionComments {
    // The token for the first comments page is reached through
    // `continuation_item_renderer.continuation_endpoint.token()`, which can be null.
    ContinuationItemRenderer continuation_item_renderer;

    friend bool operator==(const ItemSectionComments&, const ItemSectionComments&) = default;
    static json::Status json_decode(const json::Value& value, ItemSectionComments& out);
};

// A note standing where the comment section would be ("Comments are turned off."), in runs
// whose links are kept apart from the words.
struct ItemSectionMessage {
    struct MessageRenderer {
        model::TextComponents text;

        friend bool operator==(const MessageRenderer&, const MessageRenderer&) = default;
        static json::Status json_decode(const json::Value& value, MessageRenderer& out);
    };
    MessageRenderer message_renderer;

    friend bool operator==(const ItemSectionMessage&, const ItemSectionMessage&) = default;
    static json::Status json_decode(const json::Value& value, ItemSectionMessage& out);
};

// One entry of the comment section: the continuation to its first page, or a note instead.
struct CommentSectionEntry {
    // Told apart by shape, not by a tag. A default-made entry holds `ItemSectionComments` with an
    // empty token, so use an entry only after it was decoded.
    std::variant<ItemSectionComments, ItemSectionMessage> value;

    friend bool operator==(const CommentSectionEntry&, const CommentSectionEntry&) = default;
    static json::Status json_decode(const json::Value& value, CommentSectionEntry& out);
};

// A result-column section told apart by its `sectionIdentifier`.
struct ItemSection {
    struct CommentsEntryPoint {
        // A list although one count is wanted, and it may be empty, so check before taking the
        // first element.
        json::SilentSkippingList<ItemSectionCommentCount> contents;

        friend bool operator==(const CommentsEntryPoint&, const CommentsEntryPoint&) = default;
        // The alternatives have a schema but no `json_decode`, because the enclosing `ItemSection`
        // reads the tag and decides which one applies. It is a function because its body may use
        // the class as complete, which a static member's initialiser may not.
        static constexpr auto json_schema()
        {
            return json::variant_record<CommentsEntryPoint>("ItemSection::CommentsEntryPoint",
                                                            json::required<&CommentsEntryPoint::contents>("contents"));
        }
    };
    struct CommentItemSection {
        // Entries that are neither a continuation nor a note are dropped silently. An empty list
        // therefore gives no continuation to load and no reason to show, and readers must handle
        // that as a case of its own.
        json::SilentSkippingList<CommentSectionEntry> contents;

        friend bool operator==(const CommentItemSection&, const CommentItemSection&) = default;
        static constexpr auto json_schema()
        {
            return json::variant_record<CommentItemSection>("ItemSection::CommentItemSection",
                                                            json::required<&CommentItemSection::contents>("contents"));
        }
    };

    // `json::Skipped` comes last here, unlike in `Payload` and `CommentListItem`, so a
    // default-made section already holds an empty `CommentsEntryPoint` and not a skipped one.
    std::variant<CommentsEntryPoint, CommentItemSection, json::Skipped> value;

    friend bool operator==(const ItemSection&, const ItemSection&) = default;
    static json::Status json_decode(const json::Value& value, ItemSection& out);
};

struct MacroMarkersListItemWatchEndpoint {
    // Whole seconds from the start of the video. The default 0 is also a real chapter start, so a
    // value that was not filled in looks like a chapter at the beginning.
    std::uint32_t start_time_seconds = 0;

    friend bool operator==(const MacroMarkersListItemWatchEndpoint&,
                           const MacroMarkersListItemWatchEndpoint&) = default;
    static json::Status json_decode(const json::Value& value, MacroMarkersListItemWatchEndpoint& out);
};

struct MacroMarkersListItemOnTap {
    MacroMarkersListItemWatchEndpoint watch_endpoint;

    friend bool operator==(const MacroMarkersListItemOnTap&, const MacroMarkersListItemOnTap&) = default;
    static json::Status json_decode(const json::Value& value, MacroMarkersListItemOnTap& out);
};

// One chapter: its start, thumbnails and title.
struct MacroMarkersListItemRenderer {
    MacroMarkersListItemOnTap on_tap;
    Thumbnails thumbnail;
    std::string title;

    // Shortcut to the position in the tap target, the only place where the chapter's start is kept
    // as a number. A chapter at 1:30 gives 90.
    std::uint32_t start_time_seconds() const { return on_tap.watch_endpoint.start_time_seconds; }

    friend bool operator==(const MacroMarkersListItemRenderer&, const MacroMarkersListItemRenderer&) = default;
    static json::Status json_decode(const json::Value& value, MacroMarkersListItemRenderer& out);
};

struct MacroMarkersListItem {
    MacroMarkersListItemRenderer macro_markers_list_item_renderer;

    friend bool operator==(const MacroMarkersListItem&, const MacroMarkersListItem&) = default;
    static json::Status json_decode(const json::Value& value, MacroMarkersListItem& out);
};

struct ChapterMarkersContent {
    // Chapters that fail to decode are dropped but reported, and the others stay. Since a chapter
    // stores only its start, an end worked out from the next item will run over a dropped one.
    ContentsRendererLogged<MacroMarkersListItem> macro_markers_list_renderer;

    friend bool operator==(const ChapterMarkersContent&, const ChapterMarkersContent&) = default;
    static json::Status json_decode(const json::Value& value, ChapterMarkersContent& out);
};

// A side panel told apart by its `targetId` (or, where that is missing, its `identifier.tag`);
// panels this client does not show, and panels without a tag, are left unread.
struct EngagementPanelRenderer {
    struct EngagementPanelMacroMarkersDescriptionChapters {
        ChapterMarkersContent content;

        friend bool operator==(const EngagementPanelMacroMarkersDescriptionChapters&,
                               const EngagementPanelMacroMarkersDescriptionChapters&) = default;
        static constexpr auto json_schema()
        {
            return json::variant_record<EngagementPanelMacroMarkersDescriptionChapters>(
                "EngagementPanelRenderer::EngagementPanelMacroMarkersDescriptionChapters",
                json::required<&EngagementPanelMacroMarkersDescriptionChapters::content>("content"));
        }
    };
    // Holds the header only: count and sort options are here, through `header.sort_options()`,
    // while the continuation of the comment list comes from `ItemSection::CommentItemSection`.
    struct EngagementPanelCommentsSection {
        CommentItemSectionHeader header;

        friend bool operator==(const EngagementPanelCommentsSection&, const EngagementPanelCommentsSection&) = default;
        static constexpr auto json_schema()
        {
            return json::variant_record<EngagementPanelCommentsSection>(
                "EngagementPanelRenderer::EngagementPanelCommentsSection",
                json::required<&EngagementPanelCommentsSection::header>("header"));
        }
    };

    // The chapters the service made itself; shown when the description has none.
    struct EngagementPanelMacroMarkersAutoChapters {
        // Same content as the description chapters, but a type of its own, so that the variant
        // still tells which kind of panel was read. Merging the two would lose what is needed to
        // prefer the description's chapters.
        ChapterMarkersContent content;

        friend bool operator==(const EngagementPanelMacroMarkersAutoChapters&,
                               const EngagementPanelMacroMarkersAutoChapters&) = default;
        static constexpr auto json_schema()
        {
            return json::variant_record<EngagementPanelMacroMarkersAutoChapters>(
                "EngagementPanelRenderer::EngagementPanelMacroMarkersAutoChapters",
                json::required<&EngagementPanelMacroMarkersAutoChapters::content>("content"));
        }
    };

    // A default-made panel holds the first alternative with an empty chapter list, not
    // `json::Skipped`, so it must be decoded before its alternative means anything. Both chapter
    // kinds can occur among a page's panels, so look through all panels before falling back to the
    // automatic ones.
    std::variant<EngagementPanelMacroMarkersDescriptionChapters, EngagementPanelCommentsSection,
                 EngagementPanelMacroMarkersAutoChapters, json::Skipped>
        value;

    friend bool operator==(const EngagementPanelRenderer&, const EngagementPanelRenderer&) = default;
    static json::Status json_decode(const json::Value& value, EngagementPanelRenderer& out);
};

// Unwraps the one object around each panel; the variant to inspect is
// `engagement_panel_section_list_renderer.value`.
struct EngagementPanel {
    EngagementPanelRenderer engagement_panel_section_list_renderer;

    friend bool operator==(const EngagementPanel&, const EngagementPanel&) = default;
    static json::Status json_decode(const json::Value& value, EngagementPanel& out);
};

} // namespace skelda::response::video_details
