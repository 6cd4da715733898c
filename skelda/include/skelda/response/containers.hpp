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

// The browse page frame; tabs that fail to decode are dropped without a trace.
template <class E>
struct TwoColumnBrowseResults {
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
