#pragma once

#include "op_id_map.hpp"
#include "small_list.hpp"
#include "value_type.hpp"

#include "automerge/actor_id.hpp"
#include "automerge/error.hpp"
#include "automerge/value.hpp"

#include <bit>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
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
    // Of an object; only maps are modelled, the others are carried (see `DocumentState::carried`).
    ObjType type = ObjType::Map;
    // A value this library does not read (a counter, an unknown type): carried, never read.
    bool unread = false;
};

// What an applied operation costs the document beyond its key and value: its entry, its slot in
// the op id index and a share of its key's node.
inline constexpr std::size_t applied_op_memory = sizeof(MapEntry) + 96;

// Everything written under one key, in the order it was applied, and apart from it the few
// entries still visible, so that a key overwritten many times costs no more to read or write.
// Most keys are written once: the first entry lives in place. The rest go into blocks of 1, 2,
// 4, ... entries that never move, so a key written many times is never copied as it grows.
class KeyEntries {
public:
    KeyEntries() = default;
    KeyEntries(KeyEntries&&) noexcept = default;
    KeyEntries& operator=(KeyEntries&&) noexcept = default;
    KeyEntries(const KeyEntries& other) : visible(other.visible)
    {
        for (std::uint32_t i = 0; i < other.size_; ++i) {
            push_back(other[i]);
        }
    }
    KeyEntries& operator=(const KeyEntries& other)
    {
        if (this != &other) {
            *this = KeyEntries(other);
        }
        return *this;
    }
    ~KeyEntries() = default;

    std::uint32_t size() const { return size_; }
    MapEntry& operator[](std::uint32_t index) { return index == 0 ? first_ : slot(index); }
    const MapEntry& operator[](std::uint32_t index) const
    {
        return index == 0 ? first_ : const_cast<KeyEntries*>(this)->slot(index);
    }
    MapEntry& back() { return (*this)[size_ - 1]; }
    void push_back(MapEntry entry)
    {
        if (size_ != 0 && std::has_single_bit(size_)) {
            blocks_.push_back(std::make_unique<MapEntry[]>(size_));
        }
        (*this)[size_] = std::move(entry);
        ++size_;
    }
    void pop_back()
    {
        --size_;
        (*this)[size_] = MapEntry{};
        if (size_ != 0 && std::has_single_bit(size_)) {
            blocks_.pop_back();
        }
    }

    SmallList<std::uint32_t> visible; // indices of entries, in op id order

private:
    // Entry i > 0 is in block bit_width(i) - 1, which holds entries 2^k to 2^(k+1) - 1.
    MapEntry& slot(std::uint32_t index)
    {
        auto block = static_cast<std::uint32_t>(std::bit_width(index) - 1);
        return blocks_[block][index - (std::uint32_t{1} << block)];
    }

    MapEntry first_;
    std::vector<std::unique_ptr<MapEntry[]>> blocks_;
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
    // An entry read from a document chunk apart from its changes: `succ` holds what overwrote or
    // deleted it, and it is visible when nothing did (`visible`), whatever `succ` holds.
    std::expected<void, Error> insert_read(const OpId& obj, std::string key, MapEntry entry, bool visible);
    void reserve(std::size_t more_ops);

    // The entries under `key` that nothing overwrote, in op id order.
    std::vector<const MapEntry*> visible(const MapObject& object, std::string_view key) const;
    // Every entry of a key, in op id order, into `out`.
    void sorted(const KeyEntries& key, std::vector<const MapEntry*>& out) const;
    // Root first, then in op id order.
    std::vector<OpId> sorted_objects() const;

private:
    // Where an entry lives. Its object needs no place here: an operation overwrites only entries
    // of its own key.
    struct EntryRef {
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
