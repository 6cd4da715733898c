/*
 * Supplies the generic frames that wrap page content in the service's JSON, each with the type of
 * its payload as parameter. Frames nest: `Tab<SectionList<X>>` reads `tabRenderer`, then
 * `content`, then `sectionListRenderer`, and the items end up in
 * `tab_renderer.content.section_list_renderer`. Each decoder builds a one-field schema and hands
 * back its status unchanged, so a caller sees the outcome of the inner levels. The decoders are
 * defined here because templates must be visible where they are instantiated.
 */
#pragma once

#include "json/decode.hpp"
#include "json/lists.hpp"
#include "json/record.hpp"

namespace skelda::response {

template <class T>
struct ContentRenderer {
    T content;

    friend bool operator==(const ContentRenderer&, const ContentRenderer&) = default;
    static json::Status json_decode(const json::Value& value, ContentRenderer& out)
    {
        // The schema sits inside the function because the class is complete there, which a static
        // data member's initialiser could not rely on. Being `constexpr`, it is built at compile
        // time and costs nothing per call.
        static constexpr auto schema =
            json::record<ContentRenderer>("ContentRenderer", json::required<&ContentRenderer::content>("content"));
        return schema.decode(value, out);
    }
};

template <class T>
struct Tab {
    ContentRenderer<T> tab_renderer;

    friend bool operator==(const Tab&, const Tab&) = default;
    static json::Status json_decode(const json::Value& value, Tab& out)
    {
        static constexpr auto schema = json::record<Tab>("Tab", json::required<&Tab::tab_renderer>("tabRenderer"));
        return schema.decode(value, out);
    }
};

template <class T>
struct SectionList {
    // Sections that do not decode as `T` are dropped without a report, so a shorter or empty list
    // is not proof that the page had no other sections. Use `ContentsRendererLogged` where a loss
    // should be noticed.
    json::ContentsContainer<json::SilentSkippingList<T>> section_list_renderer;

    friend bool operator==(const SectionList&, const SectionList&) = default;
    static json::Status json_decode(const json::Value& value, SectionList& out)
    {
        static constexpr auto schema = json::record<SectionList>(
            "SectionList", json::required<&SectionList::section_list_renderer>("sectionListRenderer"));
        return schema.decode(value, out);
    }
};

// A list whose dropped elements are reported; `items` is the older name of `contents`.
template <class T>
struct ContentsRendererLogged {
    json::ItemSkippingList<T> contents;

    friend bool operator==(const ContentsRendererLogged&, const ContentsRendererLogged&) = default;
    static json::Status json_decode(const json::Value& value, ContentsRendererLogged& out)
    {
        static constexpr auto schema = json::record<ContentsRendererLogged>(
            "ContentsRendererLogged", json::required<&ContentsRendererLogged::contents>("contents", "items"));
        return schema.decode(value, out);
    }
};

// The items a continuation action carries (`continuationItems`); dropped ones are reported.
template <class T>
struct ContinuationItems {
    json::ItemSkippingList<T> continuation_items;

    friend bool operator==(const ContinuationItems&, const ContinuationItems&) = default;
    static json::Status json_decode(const json::Value& value, ContinuationItems& out)
    {
        static constexpr auto schema = json::record<ContinuationItems>(
            "ContinuationItems", json::required<&ContinuationItems::continuation_items>("continuationItems"));
        return schema.decode(value, out);
    }
};

// The envelope of a page after the first: an `appendContinuationItemsAction` or a
// `reloadContinuationItemsCommand`, which carry the items the same way.
template <class T>
struct ContinuationAction {
    // Filled from either action despite its name, and the key that matched is not kept. A caller
    // that must know whether to append the items or to replace the old ones has to learn it
    // elsewhere.
    ContinuationItems<T> append_continuation_items_action;

    friend bool operator==(const ContinuationAction&, const ContinuationAction&) = default;
    static json::Status json_decode(const json::Value& value, ContinuationAction& out)
    {
        static constexpr auto schema = json::record<ContinuationAction>(
            "ContinuationAction", json::required<&ContinuationAction::append_continuation_items_action>(
                                      "appendContinuationItemsAction", "reloadContinuationItemsCommand"));
        return schema.decode(value, out);
    }
};

// The browse page frame; tabs that fail to decode are dropped without a trace.
template <class E>
struct TwoColumnBrowseResults {
    // `E` is the whole list element, wrapper included: for a page of tabs pass `Tab<X>`, not `X`,
    // or `tabRenderer` would not be unwrapped.
    json::ContentsContainer<json::SilentSkippingList<E>> two_column_browse_results_renderer;

    friend bool operator==(const TwoColumnBrowseResults&, const TwoColumnBrowseResults&) = default;
    static json::Status json_decode(const json::Value& value, TwoColumnBrowseResults& out)
    {
        static constexpr auto schema = json::record<TwoColumnBrowseResults>(
            "TwoColumnBrowseResults", json::required<&TwoColumnBrowseResults::two_column_browse_results_renderer>(
                                          "twoColumnBrowseResultsRenderer"));
        return schema.decode(value, out);
    }
};

} // namespace skelda::response
