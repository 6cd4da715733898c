#pragma once

// The command palette's search over the library, and the provider that hands the library's
// search catalogue to the platform's search.

#include "library/backend.hpp"
#include "library/model.hpp"

#include "kesto_actions/search_catalog.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ambro {

inline constexpr std::size_t palette_result_limit = 50;
inline constexpr std::size_t provider_result_limit = 256;

struct PaletteSearchContext {
    api::Backend& backend;
    bool dearrow_titles = false;
};

kesto_actions::search::SearchResult video_search_item(const PaletteSearchContext& context, const Video& video);
kesto_actions::search::SearchResult channel_search_item(const Channel& channel);
// Videos the backend finds for the trimmed query; errors give nothing.
std::vector<kesto_actions::search::SearchResult> catalogue_search_step(const PaletteSearchContext& context,
                                                                       std::string_view query);
// Videos first, then channels whose name or handle contains the query, 50 at most.
std::vector<kesto_actions::search::SearchResult> palette_search(const PaletteSearchContext& context,
                                                                const FetchedData& fetched, std::string_view query);

class PaletteSearchProvider final : public kesto_actions::search::SearchProvider {
public:
    explicit PaletteSearchProvider(std::shared_ptr<const kesto_actions::search::SearchCatalog> catalog)
        : catalog_(std::move(catalog))
    {
    }

    std::string_view name() const override { return "Ambro"; }
    std::optional<std::size_t> stats() const override;
    bool cursor_is_current(const kesto_actions::search::SearchCursor& cursor) const override;
    std::vector<kesto_actions::search::SearchResult> search(std::string_view query) const override;
    std::vector<kesto_actions::search::SearchResult> search_limited(std::string_view query,
                                                                    std::size_t limit) const override;
    kesto_actions::search::SearchPage query_page(std::string_view query,
                                                 const std::optional<kesto_actions::search::SearchCursor>& cursor,
                                                 std::size_t page_size, std::size_t limit) const override;

private:
    std::shared_ptr<const kesto_actions::search::SearchCatalog> catalog_;
};

} // namespace ambro
