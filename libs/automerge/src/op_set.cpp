/*
 * Keeps the operations of a document grouped by object and key, and tracks which entries are still
 * visible. apply and insert_read add entries, and index_ finds an entry again by its op id when a
 * later operation names it as a predecessor. show and hide maintain each key's visible list
 * together with the object's count of visible keys, so both must change through them. undo takes
 * an AppliedOp record back out and relies on records being undone newest first.
 */
#include "op_set.hpp"

#include "byte_reader.hpp"

#include <algorithm>

namespace automerge::detail {

// The index handed out is the table size before the append: with two actors known, a new one gets
// 2, while a known one keeps its old index.
std::uint32_t ActorTable::intern(const ActorId& actor)
{
    auto [it, inserted] = index_.try_emplace(actor, static_cast<std::uint32_t>(actors_.size()));
    if (inserted) {
        actors_.push_back(actor);
    }
    return it->second;
}

// Removes from the back only, so the indices of the remaining actors stay valid. Op ids that use a
// dropped index must be gone by then, because less looks actors up by index.
void ActorTable::truncate(std::size_t count)
{
    while (actors_.size() > count) {
        index_.erase(actors_.back());
        actors_.pop_back();
    }
}

std::optional<std::uint32_t> ActorTable::find(const ActorId& actor) const
{
    auto it = index_.find(actor);
    if (it == index_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// The root object exists from the start, so operations on it find their parent without a create
// operation.
OpSet::OpSet() { objects_.emplace(OpId{}, MapObject{}); }

// The index holds pointers into `objects_`, so copying it would leave the new set pointing into
// the old one; it is built afresh instead. AppliedOp records hold iterators and stay tied to the
// set that made them.
OpSet::OpSet(const OpSet& other) : actors_(other.actors_), objects_(other.objects_) { rebuild_index(); }

OpSet& OpSet::operator=(const OpSet& other)
{
    if (this != &other) {
        actors_ = other.actors_;
        objects_ = other.objects_;
        rebuild_index();
    }
    return *this;
}

void OpSet::rebuild_index()
{
    index_.clear();
    for (auto& [id, object] : objects_) {
        for (auto& [key, entries] : object.props) {
            for (std::uint32_t i = 0; i < entries.size(); ++i) {
                index_.emplace(entries[i].id, EntryRef{&entries, i});
            }
        }
    }
}

// Actor indices follow the order of interning, so a tie on the counter is settled by the actor ids
// themselves, not by their indices.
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

// Puts an entry into the visible list at its place in op id order. With counters 5 and 3 at
// indices 0 and 1, the list becomes [1, 0]. The entry must already be stored, as its id is read
// here, and must not be listed yet.
void OpSet::show(MapObject& object, KeyEntries& key, std::uint32_t index)
{
    if (key.visible.empty()) {
        ++object.visible_keys;
    }
    const OpId& id = key[index].id;
    auto at = std::lower_bound(key.visible.begin(), key.visible.end(), id,
                               [&](std::uint32_t i, const OpId& target) { return less(key[i].id, target); });
    key.visible.insert(at, index);
}

// An entry that is not listed is left alone, so `visible_keys` drops only when a key loses its
// last visible entry.
void OpSet::hide(MapObject& object, KeyEntries& key, std::uint32_t index)
{
    auto at = std::find(key.visible.begin(), key.visible.end(), index);
    if (at == key.visible.end()) {
        return;
    }
    key.visible.erase(at);
    if (key.visible.empty()) {
        --object.visible_keys;
    }
}

// Every check that can return an error comes before the first change, so a refused operation
// leaves the set as it was. Example: with entries 0 and 1 visible, a put that names only entry 0
// as predecessor leaves [1, 2] visible, a conflict between two values.
std::expected<AppliedOp, Error> OpSet::apply(const OpId& id, const OpId& obj, std::string key, Action action,
                                             ScalarValue value, std::span<const OpId> pred)
{
    auto object = objects_.find(obj);
    if (object == objects_.end()) {
        return std::unexpected(malformed("operation on an unknown object"));
    }
    // A delete creates no entry; its id is recorded only in the `succ` lists of what it deletes.
    if (action != Action::Delete && index_.contains(id)) {
        return std::unexpected(malformed("duplicate operation id"));
    }
    auto& props = object->second.props;
    // The lower bound serves twice: as the match if the key exists, and otherwise as the insertion
    // hint below.
    auto hint = props.lower_bound(key);
    auto prop = hint != props.end() && hint->first == key ? hint : props.end();
    for (const auto& p : pred) {
        const EntryRef* target = index_.find(p);
        // Comparing addresses proves that the target belongs to this very key of this very object,
        // not to an equal key elsewhere.
        if (target == nullptr || prop == props.end() || target->key != &prop->second) {
            return std::unexpected(malformed("operation overwrites an unknown operation"));
        }
    }
    AppliedOp applied{obj, prop, id, false, {}};
    if (action != Action::Delete) {
        if (prop == props.end()) {
            prop = props.emplace_hint(hint, std::move(key), KeyEntries{});
        }
        KeyEntries& entries = prop->second;
        auto index = static_cast<std::uint32_t>(entries.size());
        entries.push_back(MapEntry{id, action == Action::MakeMap, std::move(value), {}, ObjType::Map, false});
        index_.emplace(id, EntryRef{&entries, index});
        show(object->second, entries, index);
        applied.prop = prop;
        applied.inserted = true;
        if (action == Action::MakeMap) {
            objects_.emplace(id, MapObject{});
        }
    }
    for (const auto& p : pred) {
        EntryRef& target = *index_.find(p);
        MapEntry& entry = (*target.key)[target.index];
        // A predecessor listed twice is recorded once, so undo handles each target a single time.
        if (std::find(entry.succ.begin(), entry.succ.end(), id) != entry.succ.end()) {
            continue;
        }
        entry.succ.push_back(id);
        applied.pred.push_back(p);
        // Only the first successor hides the entry; by the second it is hidden already.
        if (entry.succ.size() == 1) {
            hide(object->second, *target.key, target.index);
        }
    }
    return applied;
}

// The containing object must have been added first, or the entry is refused. Both checks run
// before the key is created, so a failure leaves no empty key behind.
std::expected<void, Error> OpSet::insert_read(const OpId& obj, std::string key, MapEntry entry, bool visible)
{
    auto object = objects_.find(obj);
    if (object == objects_.end()) {
        return std::unexpected(malformed("operation on an unknown object"));
    }
    if (index_.contains(entry.id)) {
        return std::unexpected(malformed("duplicate operation id"));
    }
    auto& props = object->second.props;
    auto prop = props.try_emplace(std::move(key)).first;
    KeyEntries& entries = prop->second;
    auto index = static_cast<std::uint32_t>(entries.size());
    // Read before `entry` is moved into the list.
    const OpId id = entry.id;
    // Only maps get a MapObject, so entries placed inside any other kind of object are refused as
    // belonging to an unknown one.
    const bool map = entry.is_object && entry.type == ObjType::Map;
    entries.push_back(std::move(entry));
    index_.emplace(id, EntryRef{&entries, index});
    if (visible) {
        show(object->second, entries, index);
    }
    if (map) {
        objects_.emplace(id, MapObject{});
    }
    return {};
}

void OpSet::reserve(std::size_t more_ops) { index_.reserve(index_.size() + more_ops); }

void OpSet::undo(const AppliedOp& applied)
{
    MapObject& object = objects_.at(applied.obj);
    for (const auto& p : applied.pred) {
        EntryRef& target = *index_.find(p);
        MapEntry& entry = (*target.key)[target.index];
        entry.succ.erase_to_end(std::remove(entry.succ.begin(), entry.succ.end(), applied.id));
        // The entry returns to view only once no other successor is left.
        if (entry.succ.empty()) {
            show(object, *target.key, target.index);
        }
    }
    if (!applied.inserted) {
        return;
    }
    KeyEntries& entries = applied.prop->second;
    // Later operations are undone first, so this one is the last entry of its key.
    auto index = static_cast<std::uint32_t>(entries.size() - 1);
    // Has to come before the entry is popped, or the visible list would keep an index past the
    // end.
    hide(object, entries, index);
    if (entries.back().is_object) {
        objects_.erase(applied.id);
    }
    index_.erase(applied.id);
    entries.pop_back();
    // The key goes with its last entry. `entries` dangles after this erase.
    if (entries.size() == 0) {
        object.props.erase(applied.prop);
    }
}

// The list is already in op id order, so no sort is needed. The pointers lead into the set and
// hold only while those entries stay in it.
std::vector<const MapEntry*> OpSet::visible(const MapObject& object, std::string_view key) const
{
    std::vector<const MapEntry*> out;
    auto prop = object.props.find(key);
    if (prop == object.props.end()) {
        return out;
    }
    out.reserve(prop->second.visible.size());
    for (std::uint32_t index : prop->second.visible) {
        out.push_back(&prop->second[index]);
    }
    return out;
}

void OpSet::sorted(const KeyEntries& key, std::vector<const MapEntry*>& out) const
{
    out.clear();
    for (std::uint32_t i = 0; i < key.size(); ++i) {
        out.push_back(&key[i]);
    }
    auto order = [&](const MapEntry* a, const MapEntry* b) { return less(a->id, b->id); };
    // Applied in causal order, entries are nearly always sorted already.
    if (!std::is_sorted(out.begin(), out.end(), order)) {
        std::sort(out.begin(), out.end(), order);
    }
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
