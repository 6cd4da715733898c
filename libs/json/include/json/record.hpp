#pragma once

#include "json/decode.hpp"
#include "json/encode.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace json {

enum class Presence : std::uint8_t {
    required,           // the key must be there
    optional,           // absent or null gives none (the member is a std::optional)
    defaulted,          // absent keeps the member's initial value; null must suit the type
    defaulted_on_error, // as defaulted, and a value that fails to decode is dropped silently
};

namespace detail {
template <class>
struct MemberOf;
template <class C, class M>
struct MemberOf<M C::*> {
    using Class = C;
    using Type = M;
};

template <class>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

// A key's bit in a record's set of possible keys: most keys of a reply belong to no field, and
// this turns them away without comparing them to every name.
[[gnu::always_inline]] constexpr unsigned key_bit(std::string_view key)
{
    unsigned first = key.empty() ? 0 : static_cast<unsigned char>(key.front());
    unsigned last = key.empty() ? 0 : static_cast<unsigned char>(key.back());
    return (static_cast<unsigned>(key.size()) * 7 + first * 3 + last) & 63;
}

template <std::size_t N>
constexpr std::uint64_t names_mask(std::string_view name, const std::array<std::string_view, N>& aliases)
{
    std::uint64_t mask = std::uint64_t{1} << key_bit(name);
    for (std::string_view alias : aliases) mask |= std::uint64_t{1} << key_bit(alias);
    return mask;
}

template <class Word>
[[gnu::always_inline]] inline Word load(const char* at)
{
    Word word;
    __builtin_memcpy(&word, at, sizeof word);
    return word;
}

// Whether `size` bytes at `a` and `b` are equal, for sizes of up to 32 by a few loads that
// overlap where the size is not a multiple of theirs, never reading past either end: keys
// are that short, and the library's comparison is a call that costs several times as much.
[[gnu::always_inline]] inline bool same_bytes(const char* a, const char* b, std::size_t size)
{
    if (size > 32) return __builtin_memcmp(a, b, size) == 0;
    if (size >= 8) {
        std::uint64_t differ = (load<std::uint64_t>(a) ^ load<std::uint64_t>(b)) |
                               (load<std::uint64_t>(a + size - 8) ^ load<std::uint64_t>(b + size - 8));
        if (size > 16) {
            differ |= (load<std::uint64_t>(a + 8) ^ load<std::uint64_t>(b + 8)) |
                      (load<std::uint64_t>(a + size - 16) ^ load<std::uint64_t>(b + size - 16));
        }
        return differ == 0;
    }
    if (size >= 4) {
        return ((load<std::uint32_t>(a) ^ load<std::uint32_t>(b)) |
                (load<std::uint32_t>(a + size - 4) ^ load<std::uint32_t>(b + size - 4))) == 0;
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Length and last byte first: most names a key meets differ there.
[[gnu::always_inline]] constexpr bool same_key(std::string_view key, std::string_view name)
{
    if consteval {
        return key == name;
    }
    if (key.size() != name.size()) return false;
    if (key.empty()) return true;
    return key.back() == name.back() && same_bytes(key.data(), name.data(), key.size());
}

template <std::size_t N>
[[gnu::always_inline]] constexpr bool name_matches(std::string_view key, std::string_view name,
                                                   const std::array<std::string_view, N>& aliases)
{
    if (same_key(key, name)) return true;
    for (std::string_view alias : aliases) {
        if (same_key(key, alias)) return true;
    }
    return false;
}
} // namespace detail

// One line of a field table: serialised name, aliases, presence and codec of one member.
template <auto Member, class Codec, std::size_t AliasCount>
struct Field {
    using Class = typename detail::MemberOf<decltype(Member)>::Class;
    using Type = typename detail::MemberOf<decltype(Member)>::Type;

    std::string_view name;
    std::array<std::string_view, AliasCount> aliases;
    Presence presence;

    constexpr bool matches(std::string_view key) const { return detail::name_matches(key, name, aliases); }
    constexpr std::uint64_t key_mask() const { return detail::names_mask(name, aliases); }

    Status decode(const Value& value, Class& record) const
    {
        if (presence != Presence::defaulted_on_error) return Codec::decode(value, record.*Member);
        QuietErrors quiet;
        if constexpr (detail::is_optional<Type>) {
            // An empty optional is decoded where it stays, and emptied again on failure.
            if (!(record.*Member).has_value()) {
                if (!Codec::decode(value, record.*Member)) (record.*Member).reset();
                return {};
            }
        }
        Type decoded{};
        if (Codec::decode(value, decoded)) record.*Member = std::move(decoded);
        return {};
    }

    TreeMember encode(const Class& record) const { return {std::string(name), encode_with<Codec>(record.*Member)}; }
};

namespace detail {
template <auto Member, class Codec, Presence P, class... Aliases>
constexpr auto make_field(std::string_view name, Aliases... aliases)
{
    return Field<Member, Codec, sizeof...(Aliases)>{name, {std::string_view(aliases)...}, P};
}
} // namespace detail

template <auto Member, class Codec = Auto, class... Aliases>
constexpr auto required(std::string_view name, Aliases... aliases)
{
    return detail::make_field<Member, Codec, Presence::required>(name, aliases...);
}

template <auto Member, class Codec = Auto, class... Aliases>
constexpr auto optional(std::string_view name, Aliases... aliases)
{
    return detail::make_field<Member, Codec, Presence::optional>(name, aliases...);
}

template <auto Member, class Codec = Auto, class... Aliases>
constexpr auto defaulted(std::string_view name, Aliases... aliases)
{
    return detail::make_field<Member, Codec, Presence::defaulted>(name, aliases...);
}

template <auto Member, class Codec = Auto, class... Aliases>
constexpr auto defaulted_on_error(std::string_view name, Aliases... aliases)
{
    return detail::make_field<Member, Codec, Presence::defaulted_on_error>(name, aliases...);
}

// What the texts call the record: "struct X" or, for the payload of an enum variant,
// "struct variant E::V".
enum class RecordKind : std::uint8_t { record, struct_variant };

// The table of one record type: decoded by keys from an object and by position from an array.
template <class T, class... Fields>
struct Record {
    static_assert(sizeof...(Fields) <= 64, "a record holds at most 64 fields");
    static constexpr std::size_t field_count = sizeof...(Fields);

    std::string_view name;
    RecordKind kind = RecordKind::record;
    bool arrays = true;
    std::tuple<Fields...> fields;
    // The bits of every name and alias (detail::key_bit), filled by record() and variant_record().
    std::uint64_t keys = ~std::uint64_t{0};

    // Refuses the array form (invalid type), as records decoded only from objects do.
    constexpr Record object_only() const
    {
        Record copy = *this;
        copy.arrays = false;
        return copy;
    }

    std::string expecting() const { return std::string(prefix()) + std::string(name); }
    std::string counted() const { return count_text(prefix(), name, field_count); }

    Status decode(const Value& value, T& out) const
    {
        if (value.kind() == Kind::object) return decode_object(value, out);
        if (value.kind() == Kind::array && arrays) return decode_array(value, out);
        return std::unexpected(invalid_type(value, expecting()));
    }

    // `skip_key` is left out of the matching (the tag of an internally tagged enum).
    Status decode_object(const Value& value, T& out, std::optional<std::string_view> skip_key = {}) const
    {
        std::uint64_t filled = 0;
        auto range = value.members();
        for (auto it = range.begin(); it != range.end(); ++it) {
            std::string_view key = it.key();
            // Keys and strings lie in the parser's buffer in document order, far too many for
            // the caches: fetching ahead what the next members will read saves part of the wait.
            __builtin_prefetch(key.data() + 512);
            if (skip_key && key == *skip_key) continue;
            std::size_t index = match(key);
            if (index == field_count) continue;
            std::uint64_t bit = std::uint64_t{1} << index;
            if (filled & bit) return std::unexpected(duplicate_field(name_at(index)));
            filled |= bit;
            if (auto status = decode_at(index, it.value(), out); !status) {
                return std::unexpected(at(std::move(status.error()), std::string(key)));
            }
        }
        if ((filled & required_mask()) != required_mask()) return missing(filled);
        return {};
    }

    // False for an object that lacks the key of a required field: decoding it can only fail.
    // Anything else may decode. Lists and untagged enums that try many values ask this first,
    // as a failed decode costs far more than a look at the keys.
    bool has_required_keys(const Value& value) const
    {
        if (value.kind() != Kind::object || required_mask() == 0) return true;
        std::uint64_t found = 0;
        auto range = value.members();
        for (auto it = range.begin(); it != range.end(); ++it) {
            std::size_t index = match(it.key());
            if (index != field_count) found |= std::uint64_t{1} << index;
        }
        return (found & required_mask()) == required_mask();
    }

    // Elements from `offset` on are the fields in declaration order.
    Status decode_array(const Value& value, T& out, std::size_t offset = 0) const
    {
        auto range = value.items();
        auto it = range.begin();
        for (std::size_t skipped = 0; skipped < offset && it != range.end(); ++skipped) ++it;
        Status status;
        std::size_t index = 0;
        auto step = [&](const auto& field) {
            if (it == range.end()) {
                if (field.presence == Presence::required || field.presence == Presence::optional) {
                    status = std::unexpected(invalid_length(index, counted()));
                    return false;
                }
                ++index;
                return true;
            }
            if (auto decoded = field.decode(*it, out); !decoded) {
                status = std::unexpected(at(std::move(decoded.error()), offset + index));
                return false;
            }
            ++it;
            ++index;
            return true;
        };
        std::apply([&](const auto&... each) { (void)(step(each) && ...); }, fields);
        if (!status) return status;
        if (it != range.end()) {
            std::size_t total = value.size() - offset;
            return std::unexpected(invalid_length(total, field_count == 1
                                                             ? std::string("1 element in sequence")
                                                             : std::to_string(field_count) + " elements in sequence"));
        }
        return {};
    }

    // The fields in declaration order under their serialised names.
    Tree encode(const T& value) const
    {
        Tree::Object members;
        members.reserve(field_count);
        std::apply([&](const auto&... each) { (members.push_back(each.encode(value)), ...); }, fields);
        return Tree{std::move(members)};
    }

    // Index of the field that the key names, or field_count for an unrecognised key. The key's
    // bit picks the one field worth comparing; only keys whose bit several names share compare
    // them all.
    constexpr std::size_t match(std::string_view key) const
    {
        unsigned bit = detail::key_bit(key);
        if (!((keys >> bit) & 1)) return field_count;
        std::size_t candidate = buckets[bit];
        if (candidate != shared_bucket) {
            return match_at(candidate, key) ? candidate : field_count;
        }
        std::size_t found = field_count;
        std::size_t index = 0;
        std::apply(
            [&](const auto&... each) {
                ((found == field_count && each.matches(key) ? found = index : 0, ++index), ...);
            },
            fields);
        return found;
    }

    constexpr std::string_view name_at(std::size_t wanted) const
    {
        std::string_view found;
        std::size_t index = 0;
        std::apply([&](const auto&... each) { ((index++ == wanted ? found = each.name : found), ...); }, fields);
        return found;
    }

    constexpr std::uint64_t key_mask() const
    {
        return std::apply([](const auto&... each) { return (std::uint64_t{0} | ... | each.key_mask()); }, fields);
    }

private:
    constexpr std::string_view prefix() const { return kind == RecordKind::record ? "struct " : "struct variant "; }

    template <std::size_t I>
    static Status decode_field(const Record& self, const Value& value, T& out)
    {
        return std::get<I>(self.fields).decode(value, out);
    }

    // One indirect call instead of a test per field: the fields' decoders stay out of line.
    Status decode_at(std::size_t wanted, const Value& value, T& out) const
    {
        using Decode = Status (*)(const Record&, const Value&, T&);
        static constexpr auto table = []<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<Decode, field_count>{&decode_field<I>...};
        }(std::make_index_sequence<field_count>{});
        return table[wanted](*this, value, out);
    }

    constexpr bool match_at(std::size_t wanted, std::string_view key) const
    {
        bool found = false;
        std::size_t index = 0;
        std::apply([&](const auto&... each) { ((index++ == wanted ? found = each.matches(key) : found), ...); },
                   fields);
        return found;
    }

    constexpr std::uint64_t required_mask() const
    {
        std::uint64_t mask = 0;
        std::size_t index = 0;
        std::apply(
            [&](const auto&... each) {
                ((mask |= each.presence == Presence::required ? std::uint64_t{1} << index : 0, ++index), ...);
            },
            fields);
        return mask;
    }

    // The first required field that `filled` lacks.
    Status missing(std::uint64_t filled) const
    {
        std::uint64_t absent = required_mask() & ~filled;
        return std::unexpected(missing_field(name_at(static_cast<std::size_t>(std::countr_zero(absent)))));
    }

public:
    static constexpr std::uint8_t shared_bucket = 0xFF;
    // Per key bit, the one field whose names have that bit, or shared_bucket when several do
    // (or none: the bit is then clear in `keys`).
    std::array<std::uint8_t, 64> buckets = all_shared();

    static constexpr std::array<std::uint8_t, 64> all_shared()
    {
        std::array<std::uint8_t, 64> all{};
        all.fill(shared_bucket);
        return all;
    }

    constexpr void fill_buckets()
    {
        keys = key_mask();
        buckets.fill(shared_bucket);
        std::array<std::uint8_t, 64> users{};
        std::size_t index = 0;
        auto place = [&](unsigned bit) {
            if (users[bit]++ == 0)
                buckets[bit] = static_cast<std::uint8_t>(index);
            else if (buckets[bit] != index)
                buckets[bit] = shared_bucket;
        };
        std::apply(
            [&](const auto&... each) {
                [[maybe_unused]] auto one = [&](const auto& field) {
                    place(detail::key_bit(field.name));
                    for (std::string_view alias : field.aliases) place(detail::key_bit(alias));
                    ++index;
                };
                (one(each), ...);
            },
            fields);
    }
};

// record<T>("Thumbnail", required<&Thumbnail::url>("url"), ...): expecting text "struct Thumbnail".
template <class T, class... Fields>
constexpr auto record(std::string_view name, Fields... fields)
{
    Record<T, Fields...> table{name, RecordKind::record, true, {fields...}};
    table.fill_buckets();
    return table;
}

// The payload record of an enum variant: texts "struct variant AmbroAction::SetVideoLiked ...".
template <class T, class... Fields>
constexpr auto variant_record(std::string_view path, Fields... fields)
{
    Record<T, Fields...> table{path, RecordKind::struct_variant, true, {fields...}};
    table.fill_buckets();
    return table;
}

} // namespace json
