#pragma once

#include "json/decode.hpp"

#include <string>
#include <vector>

namespace json {

struct Warning {
    std::string text;
    friend bool operator==(const Warning&, const Warning&) = default;
};

// "error deserializing item: {}" with the element's compact JSON text, written only for
// elements that are dropped (json/warning_text.hpp).
Warning dropped_item_warning(const Value& element);

// A list that drops elements it cannot decode and keeps one warning per dropped element.
template <class T>
struct ItemSkippingList {
    std::vector<T> items;
    std::vector<Warning> warnings;

    friend bool operator==(const ItemSkippingList&, const ItemSkippingList&) = default;

    static Status json_decode(const Value& value, ItemSkippingList& out)
    {
        if (value.kind() != Kind::array) return std::unexpected(invalid_type(value, "a sequence"));
        out.items.clear();
        out.warnings.clear();
        detail::reserve_for(out.items, value.size());
        for (Value element : value.items()) {
            // Decoded in place: an item is large, and moving it in would cost a second walk.
            bool decoded = worth_trying<T>(element) && [&] {
                QuietErrors quiet;
                if (decode_into(element, out.items.emplace_back())) return true;
                out.items.pop_back();
                return false;
            }();
            if (!decoded) out.warnings.push_back(dropped_item_warning(element));
        }
        return {};
    }
};

// Fills `items` (a list of T: clear, reserve, emplace_back, pop_back) with the elements of the
// array `value` that decode, dropping the others without a trace.
template <class T, class Items>
Status decode_silently(const Value& value, Items& items)
{
    if (value.kind() != Kind::array) return std::unexpected(invalid_type(value, "a sequence"));
    items.clear();
    detail::reserve_for(items, value.size());
    QuietErrors quiet;
    for (Value element : value.items()) {
        if (!worth_trying<T>(element)) continue;
        if (!decode_into(element, items.emplace_back())) items.pop_back();
    }
    return {};
}

// A list that drops elements it cannot decode without a trace.
template <class T>
struct SilentSkippingList {
    std::vector<T> items;

    friend bool operator==(const SilentSkippingList&, const SilentSkippingList&) = default;

    static Status json_decode(const Value& value, SilentSkippingList& out)
    {
        return decode_silently<T>(value, out.items);
    }
};

// The list under `contents`, `items` or `tabs` of an object. The last of these keys wins and
// none of them counts as a duplicate; other keys are skipped.
template <class List>
struct ContentsContainer {
    List contents;

    friend bool operator==(const ContentsContainer&, const ContentsContainer&) = default;

    static Status json_decode(const Value& value, ContentsContainer& out)
    {
        if (value.kind() != Kind::object) return std::unexpected(invalid_type(value, "map"));
        bool found = false;
        for (Member member : value.members()) {
            if (member.key != "contents" && member.key != "items" && member.key != "tabs") continue;
            List list{};
            if (auto status = decode_into(member.value, list); !status) {
                return std::unexpected(at(std::move(status.error()), std::string(member.key)));
            }
            out.contents = std::move(list);
            found = true;
        }
        if (!found) return std::unexpected(missing_field("contents"));
        return {};
    }
};

} // namespace json
