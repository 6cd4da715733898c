#pragma once

#include "json/decode.hpp"
#include "json/encode.hpp"
#include "json/record.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

namespace json {

enum class VariantKind : std::uint8_t {
    unit,           // no payload; `null` is accepted as one
    newtype,        // the payload is one value of the alternative's type
    struct_variant, // the payload is the alternative's record (a `variant_record` table)
    fallback,       // takes every name no other variant has; a payload is skipped unread
};

// One variant of an enum table. `Tag` is the enumerator of a unit enum, or the index of the
// alternative in the std::variant of a variant enum.
template <auto Tag, VariantKind K, std::size_t AliasCount>
struct Variant {
    static constexpr auto tag = Tag;
    static constexpr VariantKind kind = K;

    std::string_view name;
    std::array<std::string_view, AliasCount> aliases;

    constexpr bool matches(std::string_view key) const { return detail::name_matches(key, name, aliases); }
};

namespace detail {
template <auto Tag, VariantKind K, class... Aliases>
constexpr auto make_variant(std::string_view name, Aliases... aliases)
{
    return Variant<Tag, K, sizeof...(Aliases)>{name, {std::string_view(aliases)...}};
}
} // namespace detail

template <auto Tag, class... Aliases>
constexpr auto unit(std::string_view name, Aliases... aliases)
{
    return detail::make_variant<Tag, VariantKind::unit>(name, aliases...);
}

template <auto Tag, class... Aliases>
constexpr auto newtype(std::string_view name, Aliases... aliases)
{
    return detail::make_variant<Tag, VariantKind::newtype>(name, aliases...);
}

template <auto Tag, class... Aliases>
constexpr auto struct_variant(std::string_view name, Aliases... aliases)
{
    return detail::make_variant<Tag, VariantKind::struct_variant>(name, aliases...);
}

template <auto Tag, class... Aliases>
constexpr auto fallback(std::string_view name, Aliases... aliases)
{
    return detail::make_variant<Tag, VariantKind::fallback>(name, aliases...);
}

// The alternative a fallback variant holds: its value was skipped unread.
struct Skipped {
    friend bool operator==(const Skipped&, const Skipped&) = default;
};

namespace detail {

// The variants of one enum in declaration order, and the identifier rules they share.
template <class... Variants>
struct VariantTable {
    static constexpr std::size_t count = sizeof...(Variants);
    static constexpr std::size_t none = count;
    static constexpr bool has_fallback = ((Variants::kind == VariantKind::fallback) || ...);
    static constexpr bool all_unit =
        ((Variants::kind == VariantKind::unit || Variants::kind == VariantKind::fallback) && ...);

    std::tuple<Variants...> variants;

    constexpr std::array<std::string_view, count> names() const
    {
        return std::apply([](const auto&... each) { return std::array<std::string_view, count>{each.name...}; },
                          variants);
    }

    static constexpr std::size_t fallback_position()
    {
        std::size_t position = 0;
        std::size_t found = none;
        ((found == none&& Variants::kind == VariantKind::fallback ? found = position : 0, ++position), ...);
        return found;
    }

    // Position of the variant the name selects, the fallback's for an unknown name, or an error.
    std::expected<std::size_t, Error> identify(std::string_view identifier) const
    {
        std::size_t found = none;
        std::size_t position = 0;
        std::apply(
            [&](const auto&... each) {
                ((found == none && each.matches(identifier) ? found = position : 0, ++position), ...);
            },
            variants);
        if (found != none) return found;
        if constexpr (has_fallback) return fallback_position();
        auto list = names();
        return std::unexpected(unknown_variant(identifier, list));
    }

    // A variant index given as a number (the tag of an internally tagged enum).
    std::expected<std::size_t, Error> identify(const Value& index) const
    {
        if (index.kind() != Kind::integer || index.is_negative()) {
            return std::unexpected(invalid_type(index, "variant identifier"));
        }
        if (index.uint64() < count) return static_cast<std::size_t>(index.uint64());
        if constexpr (has_fallback) return fallback_position();
        return std::unexpected(invalid_value(index, "variant index 0 <= i < " + std::to_string(count)));
    }

    // Calls visit(variant) for the variant at `wanted`, returning from the one call made (a
    // result held across the tests would be zeroed first on every call).
    template <class Visit>
    Status visit_at(std::size_t wanted, Visit&& visit) const
    {
        return visit_from<0>(wanted, visit);
    }

private:
    template <std::size_t I, class Visit>
    Status visit_from(std::size_t wanted, Visit& visit) const
    {
        if constexpr (I == count) {
            return {};
        } else {
            if (wanted == I) return visit(std::get<I>(variants));
            return visit_from<I + 1>(wanted, visit);
        }
    }

public:
};

// The single-key object or bare string of a keyed enum: the name and, for the object, the value.
struct KeyedForm {
    std::string_view name;
    std::optional<Value> payload;
};
// The error for a value of neither form.
Error keyed_form_error(const Value& value);
// Inline: every element of a list of renderers is read through it.
inline std::expected<KeyedForm, Error> keyed_form(const Value& value)
{
    if (value.kind() == Kind::object && value.size() == 1) {
        auto first = value.members().begin();
        return KeyedForm{first.key(), first.value()};
    }
    if (value.kind() == Kind::string) return KeyedForm{value.string(), std::nullopt};
    return std::unexpected(keyed_form_error(value));
}

} // namespace detail

// An `enum class` read from strings (or from {"NAME": null}).
template <class E, class... Variants>
struct UnitEnum {
    static_assert(detail::VariantTable<Variants...>::all_unit, "a unit enum has only unit variants");

    std::string_view name;
    detail::VariantTable<Variants...> table;

    Status decode(const Value& value, E& out) const
    {
        auto form = detail::keyed_form(value);
        if (!form) return std::unexpected(std::move(form.error()));
        auto position = table.identify(form->name);
        if (!position) return std::unexpected(std::move(position.error()));
        if (form->payload && !form->payload->is_null()) {
            return std::unexpected(at(invalid_type(*form->payload, "unit variant"), std::string(form->name)));
        }
        return table.visit_at(*position, [&](const auto& variant) -> Status {
            out = variant.tag;
            return {};
        });
    }

    Tree encode(E value) const { return Tree{std::string(name_of(value))}; }

    // The serialised name of a value (empty for a value the table does not list).
    constexpr std::string_view name_of(E value) const
    {
        std::string_view found;
        std::apply([&](const auto&... each) { ((found.empty()&& each.tag == value ? found = each.name : found), ...); },
                   table.variants);
        return found;
    }
};

template <class E, class... Variants>
constexpr auto unit_enum(std::string_view name, Variants... variants)
{
    return UnitEnum<E, Variants...>{name, {{variants...}}};
}

namespace detail {
template <auto Holder, class Variant>
Status decode_variant_payload(const std::optional<Value>& payload, bool all_unit,
                              typename MemberOf<decltype(Holder)>::Class& out)
{
    constexpr std::size_t index = Variant::tag;
    auto& held = out.*Holder;
    if constexpr (Variant::kind == VariantKind::unit) {
        if (payload && !payload->is_null()) return std::unexpected(invalid_type(*payload, "unit variant"));
        held.template emplace<index>();
        return {};
    } else if constexpr (Variant::kind == VariantKind::newtype) {
        if (!payload) return std::unexpected(invalid_type("unit variant", "newtype variant"));
        return decode_into(*payload, held.template emplace<index>());
    } else if constexpr (Variant::kind == VariantKind::struct_variant) {
        if (!payload) return std::unexpected(invalid_type("unit variant", "struct variant"));
        if (payload->kind() != Kind::object && payload->kind() != Kind::array) {
            return std::unexpected(invalid_type(*payload, "struct variant"));
        }
        return decode_into(*payload, held.template emplace<index>());
    } else {
        if (!payload && !all_unit) return std::unexpected(invalid_type("unit variant", "newtype variant"));
        held.template emplace<index>();
        return {};
    }
}
// Calls make(variant, payload) with the table entry of the alternative the std::variant holds.
template <class Table, class Held, class Make>
Tree encode_held(const Table& table, const Held& held, Make&& make)
{
    Tree out;
    std::apply(
        [&](const auto&... each) {
            auto one = [&](const auto& variant) {
                constexpr std::size_t index = std::remove_cvref_t<decltype(variant)>::tag;
                if (held.index() == index) out = make(variant, std::get<index>(held));
            };
            (one(each), ...);
        },
        table.variants);
    return out;
}
} // namespace detail

// Externally tagged: {"videoRenderer": {...}} or a bare "Name" for a unit variant. `Holder`
// points at the std::variant member of the enum's type; tags are alternative indices.
template <auto Holder, class... Variants>
struct Keyed {
    using Type = typename detail::MemberOf<decltype(Holder)>::Class;
    using Table = detail::VariantTable<Variants...>;

    std::string_view name;
    Table table;

    Status decode(const Value& value, Type& out) const
    {
        auto form = detail::keyed_form(value);
        if (!form) return std::unexpected(std::move(form.error()));
        auto position = table.identify(form->name);
        if (!position) return std::unexpected(std::move(position.error()));
        auto status = table.visit_at(*position, [&](const auto& variant) {
            return detail::decode_variant_payload<Holder, std::remove_cvref_t<decltype(variant)>>(form->payload,
                                                                                                  Table::all_unit, out);
        });
        if (!status && form->payload) return std::unexpected(at(std::move(status.error()), std::string(form->name)));
        return status;
    }

    // A bare name for a unit variant (and the fallback), {"name": payload} for the others.
    Tree encode(const Type& value) const
    {
        return detail::encode_held(table, value.*Holder, [](const auto& variant, const auto& payload) {
            using V = std::remove_cvref_t<decltype(variant)>;
            if constexpr (V::kind == VariantKind::newtype || V::kind == VariantKind::struct_variant) {
                return Tree{Tree::Object{{std::string(variant.name), json::encode(payload)}}};
            } else {
                return Tree{std::string(variant.name)};
            }
        });
    }

    // The serialised name of the variant held now.
    constexpr std::string_view name_of(const Type& value) const
    {
        std::string_view found;
        std::size_t index = (value.*Holder).index();
        std::apply([&](const auto&... each) { ((found.empty()&& each.tag == index ? found = each.name : found), ...); },
                   table.variants);
        return found;
    }
};

template <auto Holder, class... Variants>
constexpr auto keyed(std::string_view name, Variants... variants)
{
    return Keyed<Holder, Variants...>{name, {{variants...}}};
}

// Tries the alternatives of the std::variant in order; the first that decodes wins and the
// errors of the others are dropped.
template <auto Holder>
struct Untagged {
    using Type = typename detail::MemberOf<decltype(Holder)>::Class;
    using Held = typename detail::MemberOf<decltype(Holder)>::Type;

    std::string_view name;

    Status decode(const Value& value, Type& out) const
    {
        auto& held = out.*Holder;
        bool decoded = [&]<std::size_t... I>(std::index_sequence<I...>) {
            QuietErrors quiet;
            return ((worth_trying<std::variant_alternative_t<I, Held>>(value) &&
                     static_cast<bool>(decode_into(value, held.template emplace<I>()))) ||
                    ...);
        }(std::make_index_sequence<std::variant_size_v<Held>>{});
        if (decoded) return {};
        return std::unexpected(custom_error("data did not match any variant of untagged enum " + std::string(name)));
    }

    Tree encode(const Type& value) const
    {
        return std::visit([](const auto& alternative) { return json::encode(alternative); }, value.*Holder);
    }
};

template <auto Holder>
constexpr auto untagged(std::string_view name)
{
    return Untagged<Holder>{name};
}

namespace detail {
// The tag member's value, refusing a repeated or missing tag.
std::expected<Value, Error> find_tag(const Value& object, std::string_view tag);
} // namespace detail

// Internally tagged: {"type": "Name", ...rest of the variant's record}, or the array form
// ["Name", fields...]. Payload variants are records (`struct_variant` or `newtype` of a record).
template <auto Holder, class... Variants>
struct Tagged {
    using Type = typename detail::MemberOf<decltype(Holder)>::Class;
    using Table = detail::VariantTable<Variants...>;

    std::string_view name;
    std::string_view tag;
    Table table;

    Status decode(const Value& value, Type& out) const
    {
        if (value.kind() == Kind::object) {
            auto tag_value = detail::find_tag(value, tag);
            if (!tag_value) return std::unexpected(std::move(tag_value.error()));
            return decode_with(*tag_value, out, [&](const auto& record, auto& payload) {
                return record.decode_object(value, payload, tag);
            });
        }
        if (value.kind() == Kind::array) {
            if (value.size() == 0) return std::unexpected(missing_field(tag));
            return decode_with(*value.items().begin(), out, [&](const auto& record, auto& payload) {
                return record.decode_array(value, payload, 1);
            });
        }
        return std::unexpected(invalid_type(value, "internally tagged enum " + std::string(name)));
    }

    // The tag first, then the payload record's fields.
    Tree encode(const Type& value) const
    {
        return detail::encode_held(table, value.*Holder, [&](const auto& variant, const auto& payload) {
            using V = std::remove_cvref_t<decltype(variant)>;
            Tree::Object members{{std::string(tag), Tree{std::string(variant.name)}}};
            if constexpr (V::kind == VariantKind::newtype || V::kind == VariantKind::struct_variant) {
                auto fields = std::get<Tree::Object>(json::encode(payload).value);
                members.insert(members.end(), std::make_move_iterator(fields.begin()),
                               std::make_move_iterator(fields.end()));
            }
            return Tree{std::move(members)};
        });
    }

private:
    template <class Rest>
    Status decode_with(const Value& tag_value, Type& out, Rest&& rest) const
    {
        auto position =
            tag_value.kind() == Kind::string ? table.identify(tag_value.string()) : table.identify(tag_value);
        if (!position) return std::unexpected(std::move(position.error()));
        return table.visit_at(*position, [&](const auto& variant) -> Status {
            using V = std::remove_cvref_t<decltype(variant)>;
            auto& payload = (out.*Holder).template emplace<V::tag>();
            if constexpr (V::kind == VariantKind::newtype || V::kind == VariantKind::struct_variant) {
                return rest(schema<std::remove_cvref_t<decltype(payload)>>, payload);
            } else {
                return {};
            }
        });
    }
};

template <auto Holder, class... Variants>
constexpr auto tagged(std::string_view name, std::string_view tag, Variants... variants)
{
    return Tagged<Holder, Variants...>{name, tag, {{variants...}}};
}

} // namespace json
