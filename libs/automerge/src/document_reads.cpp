/*
 * Answers read requests against a document's state without changing it. Each read first turns the
 * object id into a map through `find_object`, whose error it passes on, then looks at the entries
 * still visible under that map's keys.
 */
#include "document_reads.hpp"

namespace automerge::detail {

namespace {

// Callers dereference the pointer unchecked, so an id that names no map must already have failed
// in `resolve`.
std::expected<const MapObject*, Error> find_object(const DocumentState& state, const ObjId& obj)
{
    auto id = resolve(state, obj);
    if (!id) {
        return std::unexpected(id.error());
    }
    return state.ops.find(*id);
}

} // namespace

std::expected<std::optional<Value>, Error> get(const DocumentState& state, const ObjId& obj, std::string_view key)
{
    auto object = find_object(state, obj);
    if (!object) {
        return std::unexpected(object.error());
    }
    auto visible = state.ops.visible(**object, key);
    // The last visible entry is the winner. If it is unread, the key reads as absent even when an
    // earlier entry is readable: with a readable entry followed by an unread one, this gives
    // nothing, `get_all` gives one value and `keys` still lists the key.
    if (visible.empty() || visible.back()->unread) {
        return std::nullopt;
    }
    return to_value(state, *visible.back());
}

std::expected<std::vector<Value>, Error> get_all(const DocumentState& state, const ObjId& obj, std::string_view key)
{
    auto object = find_object(state, obj);
    if (!object) {
        return std::unexpected(object.error());
    }
    std::vector<Value> values;
    for (const auto* entry : state.ops.visible(**object, key)) {
        if (!entry->unread) {
            values.push_back(to_value(state, *entry));
        }
    }
    return values;
}

std::expected<std::vector<std::string>, Error> keys(const DocumentState& state, const ObjId& obj)
{
    auto object = find_object(state, obj);
    if (!object) {
        return std::unexpected(object.error());
    }
    std::vector<std::string> keys;
    keys.reserve((*object)->visible_keys);
    for (const auto& [key, entries] : (*object)->props) {
        // A key whose entries were all overwritten or deleted keeps its place in `props`, so it
        // has to be skipped.
        if (!entries.visible.empty()) {
            keys.push_back(key);
        }
    }
    return keys;
}

std::expected<std::size_t, Error> length(const DocumentState& state, const ObjId& obj)
{
    auto object = find_object(state, obj);
    if (!object) {
        return std::unexpected(object.error());
    }
    return (*object)->visible_keys;
}

std::expected<ObjType, Error> object_type(const DocumentState& state, const ObjId& obj)
{
    auto object = find_object(state, obj);
    if (!object) {
        return std::unexpected(object.error());
    }
    return ObjType::Map;
}

} // namespace automerge::detail
