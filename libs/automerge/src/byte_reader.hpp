#pragma once

#include "automerge/error.hpp"

#include "base/bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

namespace automerge::detail {

Error truncated(std::string_view what);
// Whether `text` is UTF-8; keys and values are mostly ASCII, which is checked a byte at a time here.
bool is_utf8(std::string_view text);
Error malformed(std::string_view what);

void write_uleb(base::Bytes& out, std::uint64_t value);
void write_sleb(base::Bytes& out, std::int64_t value);

// A cursor over untrusted bytes; every read is bounds-checked.
class ByteReader {
public:
    explicit ByteReader(base::ByteView data) : data_(data) {}

    bool done() const { return pos_ == data_.size(); }
    std::size_t remaining() const { return data_.size() - pos_; }
    std::size_t position() const { return pos_; }

    std::expected<std::uint64_t, Error> uleb();
    std::expected<std::int64_t, Error> sleb();
    std::expected<std::uint8_t, Error> byte();
    std::expected<base::ByteView, Error> bytes(std::uint64_t count);
    // A uLEB length followed by that many bytes.
    std::expected<base::ByteView, Error> prefixed();
    base::ByteView rest();

private:
    base::ByteView data_;
    std::size_t pos_ = 0;
};

} // namespace automerge::detail
