#pragma once

#include "chunk.hpp"

#include "automerge/error.hpp"

#include "base/bytes.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

namespace automerge::detail {

// A column spec is (column id << 4) | deflate flag (0x8) | column type.
namespace column {
inline constexpr std::uint32_t deflate_flag = 0x8;

inline constexpr std::uint32_t obj_actor = 0x01, obj_ctr = 0x02;
inline constexpr std::uint32_t key_actor = 0x11, key_ctr = 0x13, key_str = 0x15;
inline constexpr std::uint32_t id_actor = 0x21, id_ctr = 0x23;
inline constexpr std::uint32_t insert = 0x34;
inline constexpr std::uint32_t action = 0x42;
inline constexpr std::uint32_t value_meta = 0x56, value_raw = 0x57;
inline constexpr std::uint32_t pred_group = 0x70, pred_actor = 0x71, pred_ctr = 0x73;
inline constexpr std::uint32_t succ_group = 0x80, succ_actor = 0x81, succ_ctr = 0x83;
inline constexpr std::uint32_t expand = 0x94, mark_name = 0xa5;

// Change columns of a document chunk.
inline constexpr std::uint32_t change_actor = 0x01, change_seq = 0x03, change_max_op = 0x13;
inline constexpr std::uint32_t change_time = 0x23, change_message = 0x35;
inline constexpr std::uint32_t change_deps_group = 0x40, change_deps_index = 0x43;
inline constexpr std::uint32_t change_extra_meta = 0x56, change_extra_raw = 0x57;
} // namespace column

struct EncodedColumn {
    std::uint32_t spec = 0;
    base::Bytes data;
};

// Writes the column metadata (count, then spec and length of each non-empty column) to `meta`
// and then the column data to `data`, which may be the same buffer; columns must come in
// ascending spec order. Columns longer than
// `deflate_above` bytes are deflated; one that fails to deflate is stored as it is.
void write_columns(std::vector<EncodedColumn> columns, base::Bytes& meta, base::Bytes& data,
                   std::size_t deflate_above = SIZE_MAX,
                   std::optional<base::Bytes> (*deflate)(base::ByteView) = deflate_raw);

class ByteReader;
class Limits;

// The columns of one chunk section, looked up by spec; a missing column reads as empty. Plain
// columns view the bytes read, which must outlive the set; deflated ones are inflated into it.
class ColumnSet {
public:
    std::expected<void, Error> read_meta(ByteReader& reader);
    // Reads the data of every column named by the metadata, inflating deflated ones.
    std::expected<void, Error> read_data(ByteReader& reader, Limits& limits);
    base::ByteView get(std::uint32_t spec) const;

private:
    std::vector<std::pair<std::uint32_t, std::uint64_t>> meta_;
    std::vector<std::pair<std::uint32_t, base::ByteView>> data_;
    std::vector<InflatedBytes> inflated_;
};

} // namespace automerge::detail
