#pragma once

#include "op_id_map.hpp"
#include "small_list.hpp"
#include "value_type.hpp"

#include "automerge/actor_id.hpp"
#include "automerge/error.hpp"
#include "automerge/value.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace automerge::detail {

// An op id inside a document: `actor` indexes the document's actor table; counter 0 is the root.
struct OpId {
    std::uint64_t counter = 0;
    std::uint32_t actor = 0;
    bool operator==(const OpId&) const = default;
};

struct OpIdHash {
    std::size_t operator()(const OpId& id) const
    {
        return std::hash<std::uint64_t>{}(id.counter * 0x9e3779b97f4a7c15ull ^ id.actor);
    }
};

class ActorTable {
public:
    std::uint32_t intern(const ActorId& actor);
    std::optional<std::uint32_t> find(const ActorId& actor) const;
    const ActorId& operator[](std::uint32_t index) const { return actors_[index]; }
    std::size_t size() const { return actors_.size(); }
    // Forgets the actors interned after the first `count`.
    void truncate(std::size_t count);

private:
    std::vector<ActorId> actors_;
    std::map<ActorId, std::uint32_t> index_;
};

// One operation that set a value or created a map under a key; `succ` lists the operations
// that overwrote or deleted it, so it is visible while `succ` is empty.
struct MapEntry {
    OpId id;
    bool is_object = false;
    ScalarValue value;
    SmallList<OpId> succ;
};

// What an applied operation costs the document beyond its key and value: its entry, its slot in
// the op id index and a share of its key's node.
inline constexpr std::size_t applied_op_memory = sizeof(MapEntry) + 96;

// Everything written under one key, in the order it was applied, and apart from it the few
// entries still visible, so that a key overwritten many times costs no more to read or write.
// Most keys are written once: the first entry lives in place.
class KeyEntries {
public:
    std::uint32_t size() const { return size_; }
    MapEntry& operator[](std::uint32_t index) { return index == 0 ? first_ : more_[index - 1]; }
    const MapEntry& operator[](std::uint32_t index) const { return index == 0 ? first_ : more_[index - 1]; }
    MapEntry& back() { return (*this)[size_ - 1]; }
    void push_back(MapEntry entry)
    {
        if (size_ == 0) {
            first_ = std::move(entry);
        } else {
            more_.push_back(std::move(entry));
        }
        ++size_;
    }
    void pop_back()
    {
        if (size_ > 1) {
            more_.pop_back();
        } else {
            first_ = MapEntry{};
        }
        --size_;
    }

    SmallList<std::uint32_t> visible; // indices of entries, in op id order

private:
    MapEntry first_;
    std::vector<MapEntry> more_;
    std::uint32_t size_ = 0;
};

struct MapObject {
    std::map<std::string, KeyEntries, std::less<>> props;
    std::size_t visible_keys = 0;
};

using PropIterator = std::map<std::string, KeyEntries, std::less<>>::iterator;

// What one applied operation changed, so that it can be taken out again; operations are undone
// in the reverse order of their application.
struct AppliedOp {
    OpId obj;
    PropIterator prop; // the key's entries when the operation touched any
    OpId id;
    bool inserted = false;
    SmallList<OpId> pred;
};

class OpSet {
public:
    OpSet();
    OpSet(const OpSet& other);
    OpSet& operator=(const OpSet& other);
    OpSet(OpSet&&) noexcept = default;
    OpSet& operator=(OpSet&&) noexcept = default;
    ~OpSet() = default;

    ActorTable& actors() { return actors_; }
    const ActorTable& actors() const { return actors_; }

    // Op id order: counter first, then actor bytes.
    bool less(const OpId& a, const OpId& b) const;

    const MapObject* find(const OpId& obj) const;
    std::expected<AppliedOp, Error> apply(const OpId& id, const OpId& obj, std::string key, Action action,
                                          ScalarValue value, std::span<const OpId> pred);
    void undo(const AppliedOp& applied);
    void reserve(std::size_t more_ops);

    // The entries under `key` that nothing overwrote, in op id order.
    std::vector<const MapEntry*> visible(const MapObject& object, std::string_view key) const;
    // Every entry of a key, in op id order, into `out`.
    void sorted(const KeyEntries& key, std::vector<const MapEntry*>& out) const;
    // Root first, then in op id order.
    std::vector<OpId> sorted_objects() const;

private:
    struct EntryRef {
        MapObject* object = nullptr;
        KeyEntries* key = nullptr;
        std::uint32_t index = 0;
    };

    void show(MapObject& object, KeyEntries& key, std::uint32_t index);
    void hide(MapObject& object, KeyEntries& key, std::uint32_t index);
    void rebuild_index();

    ActorTable actors_;
    std::unordered_map<OpId, MapObject, OpIdHash> objects_;
    // Every entry by its op id; points into `objects_`, whose nodes never move.
    OpIdMap<OpId, EntryRef> index_;
};

} // namespace automerge::detail
