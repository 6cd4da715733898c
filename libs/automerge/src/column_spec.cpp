/*
 * Stores a set of columns as a list of specs and lengths followed by their data in the same order,
 * and reads that layout back. `read_meta` has to run before `read_data`, because only the listed
 * lengths tell where one column ends and the next begins. `get` then returns views into the input
 * or into inflated blocks the set owns, so both must outlive the views.
 */
#include "column_spec.hpp"

#include "byte_reader.hpp"
#include "chunk.hpp"

namespace automerge::detail {

// Columns are written in the order given, and `read_meta` accepts only ascending specs, so the
// caller must pass them sorted.
void write_columns(std::vector<EncodedColumn> columns, base::Bytes& meta, base::Bytes& data, std::size_t deflate_above,
                   std::optional<base::Bytes> (*deflate)(base::ByteView))
{
    std::size_t count = 0;
    std::size_t total = 0;
    for (auto& column : columns) {
        if (column.data.size() > deflate_above) {
            // Stored whole, the column still reads back; a short one would lose the document.
            if (auto deflated = deflate(column.data)) {
                column.data = std::move(*deflated);
                column.spec |= column::deflate_flag;
            }
        }
        // Empty columns are left out of the count and the list; `get` returns an empty view for a
        // missing column, so nothing is lost.
        count += column.data.empty() ? 0 : 1;
        total += column.data.size();
    }
    // All metadata first, then all data: `meta` and `data` may be one buffer.
    write_uleb(meta, count);
    for (const auto& column : columns) {
        if (!column.data.empty()) {
            write_uleb(meta, column.spec);
            write_uleb(meta, column.data.size());
        }
    }
    // Large columns would otherwise be copied at every doubling of `data`.
    data.reserve(data.size() + total);
    for (const auto& column : columns) {
        data.insert(data.end(), column.data.begin(), column.data.end());
    }
}

} // namespace automerge::detail

namespace automerge::detail {

std::expected<void, Error> ColumnSet::read_meta(ByteReader& reader)
{
    auto count = reader.uleb();
    if (!count) {
        return std::unexpected(count.error());
    }
    // An entry takes at least two bytes, one each for spec and length, so 9 remaining bytes hold
    // at most 4 entries. An impossible count fails here, before the loop.
    if (*count > reader.remaining() / 2) {
        return std::unexpected(truncated("column metadata"));
    }
    std::uint32_t previous = 0;
    for (std::uint64_t i = 0; i < *count; ++i) {
        auto spec = reader.uleb();
        if (!spec) {
            return std::unexpected(spec.error());
        }
        auto length = reader.uleb();
        if (!length) {
            return std::unexpected(length.error());
        }
        if (*spec > UINT32_MAX) {
            return std::unexpected(malformed("column spec out of range"));
        }
        // Specs are compared without the deflate flag, so a column cannot appear both plain and
        // deflated. Equal specs are rejected as well, which leaves `get` one match at most.
        auto normalized = static_cast<std::uint32_t>(*spec) & ~column::deflate_flag;
        if (i > 0 && normalized <= previous) {
            return std::unexpected(malformed("columns out of order"));
        }
        previous = normalized;
        meta_.emplace_back(static_cast<std::uint32_t>(*spec), *length);
    }
    return {};
}

std::expected<void, Error> ColumnSet::read_data(ByteReader& reader, Limits& limits)
{
    for (auto [spec, length] : meta_) {
        auto bytes = reader.bytes(length);
        if (!bytes) {
            return std::unexpected(truncated("column data"));
        }
        base::ByteView data = *bytes;
        // The listed length is the stored, deflated size; inflating draws on `limits`.
        if (spec & column::deflate_flag) {
            auto inflated = inflate_raw(*bytes, limits);
            if (!inflated) {
                return std::unexpected(inflated.error());
            }
            // The block stays put as the list grows, so the view stays valid.
            data = inflated_.emplace_back(std::move(*inflated)).view();
        }
        // The flag is dropped here, so callers look a column up by the same spec however it was
        // stored.
        data_.emplace_back(spec & ~column::deflate_flag, data);
    }
    return {};
}

base::ByteView ColumnSet::get(std::uint32_t spec) const
{
    for (const auto& [id, data] : data_) {
        if (id == spec) {
            return data;
        }
    }
    return {};
}

} // namespace automerge::detail
