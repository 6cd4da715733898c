#include "op_set.hpp"

#include "byte_reader.hpp"

#include <algorithm>

namespace automerge::detail {

std::uint32_t ActorTable::intern(const ActorId& actor)
{
    auto [it, inserted] = index_.try_emplace(actor, static_cast<std::uint32_t>(actors_.size()));
    if (inserted) {
        actors_.push_back(actor);
    }
    return it->second;
}

std::optional<std::uint32_t> ActorTable::find(const ActorId& actor) const
{
    auto it = index_.find(actor);
    if (it == index_.end()) {
        return std::nullopt;
    }
    return it->second;
}

OpSet::OpSet()
{
    objects_.emplace(OpId{}, MapObject{});
}

bool OpSet::less(const OpId& a, const OpId& b) const
{
    if (a.counter != b.counter) {
        return a.counter < b.counter;
    }
    return a.actor != b.actor && actors_[a.actor] < actors_[b.actor];
}

const MapObject* OpSet::find(const OpId& obj) const
{
    auto it = objects_.find(obj);
    return it == objects_.end() ? nullptr : &it->second;
}

std::expected<AppliedOp, Error> OpSet::apply(const OpId& id, const OpId& obj, std::string key, Action action,
                                             ScalarValue value, std::span<const OpId> pred)
{
    auto object = objects_.find(obj);
    if (object == objects_.end()) {
        return std::unexpected(malformed("operation on an unknown object"));
    }
    if (action == Action::MakeMap && objects_.contains(id)) {
        return std::unexpected(malformed("duplicate operation id"));
    }
    auto& props = object->second.props;
    auto prop = props.find(key);
    for (const auto& p : pred) {
        bool found = prop != props.end() && std::any_of(prop->second.begin(), prop->second.end(),
                                                        [&](const MapEntry& e) { return e.id == p; });
        if (!found) {
            return std::unexpected(malformed("operation overwrites an unknown operation"));
        }
    }
    AppliedOp applied{obj, key, id, false, {}};
    if (action != Action::Delete) {
        if (prop == props.end()) {
            prop = props.emplace(std::move(key), std::vector<MapEntry>{}).first;
        }
        auto& entries = prop->second;
        auto at = std::lower_bound(entries.begin(), entries.end(), id,
                                   [&](const MapEntry& e, const OpId& target) { return less(e.id, target); });
        if (at != entries.end() && at->id == id) {
            return std::unexpected(malformed("duplicate operation id"));
        }
        entries.insert(at, MapEntry{id, action == Action::MakeMap, std::move(value), {}});
        applied.inserted = true;
        if (action == Action::MakeMap) {
            objects_.emplace(id, MapObject{});
        }
    }
    for (const auto& p : pred) {
        for (auto& entry : prop->second) {
            if (entry.id == p && std::find(entry.succ.begin(), entry.succ.end(), id) == entry.succ.end()) {
                entry.succ.push_back(id);
                applied.pred.push_back(p);
            }
        }
    }
    return applied;
}

void OpSet::undo(const AppliedOp& applied)
{
    auto& props = objects_.at(applied.obj).props;
    auto prop = props.find(applied.key);
    if (prop == props.end()) {
        return;
    }
    auto& entries = prop->second;
    for (auto& entry : entries) {
        if (std::find(applied.pred.begin(), applied.pred.end(), entry.id) != applied.pred.end()) {
            std::erase(entry.succ, applied.id);
        }
    }
    if (applied.inserted) {
        auto removed = std::find_if(entries.begin(), entries.end(), [&](const MapEntry& e) { return e.id == applied.id; });
        if (removed != entries.end()) {
            if (removed->is_object) {
                objects_.erase(applied.id);
            }
            entries.erase(removed);
        }
        if (entries.empty()) {
            props.erase(prop);
        }
    }
}

std::vector<const MapEntry*> OpSet::visible(const MapObject& object, std::string_view key) const
{
    std::vector<const MapEntry*> out;
    auto prop = object.props.find(key);
    if (prop == object.props.end()) {
        return out;
    }
    for (const auto& entry : prop->second) {
        if (entry.succ.empty()) {
            out.push_back(&entry);
        }
    }
    return out;
}

std::vector<OpId> OpSet::sorted_objects() const
{
    std::vector<OpId> ids;
    ids.reserve(objects_.size());
    for (const auto& [id, object] : objects_) {
        ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end(), [&](const OpId& a, const OpId& b) { return less(a, b); });
    return ids;
}

} // namespace automerge::detail
