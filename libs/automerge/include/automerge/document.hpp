#pragma once

#include "automerge/actor_id.hpp"
#include "automerge/change_hash.hpp"
#include "automerge/error.hpp"
#include "automerge/value.hpp"

#include "base/bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace automerge {

namespace detail {
struct DocumentState;
}

class Transaction;

struct LoadOptions {
    // Cap on the input and on everything inflated from it; decoded operations are bounded by it too.
    std::size_t max_bytes = std::size_t{64} << 20;
    // Chunks that hold what this library does not read (a newer writer's list and text edits,
    // counters), and the changes that depend on them, are left out instead of failing the load. The
    // document shows what could be read and takes no changes; `left_out` counts the rest.
    bool leave_out_unreadable = false;
};

// A document of nested maps, compatible with the reference library's binary format.
// Copies share the actor id; use `fork` for an independent replica.
class Document {
public:
    Document();
    explicit Document(ActorId actor);
    Document(const Document& other);
    Document& operator=(const Document& other);
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // Document chunks, change chunks and compressed change chunks, one after another. A first
    // document chunk that holds what this library does not model (lists, text, tables, counters,
    // marks; written by another or a newer writer) is read as far as its maps go and carried: saving
    // writes it back unchanged, followed by the changes made here; its lists, text and tables read as
    // objects of their type that cannot be entered, its counters and unknown values as absent.
    static std::expected<Document, Error> load(base::ByteView bytes, const LoadOptions& options = {});
    // Applies more chunks to this document; on failure the document is unchanged.
    std::expected<void, Error> load_incremental(base::ByteView bytes, const LoadOptions& options = {});
    // What is committed: the operations of an open transaction are left out.
    base::Bytes save() const;

    const ActorId& actor() const;
    void set_actor(ActorId actor);
    Heads heads() const;

    Document fork() const;
    Document fork(ActorId actor) const;
    // Applies every change of `other` that this document lacks; conflicting values are kept. A
    // document that carries what this library does not model can be merged only into one that holds
    // the changes carried (as a document read from the same file does).
    std::expected<void, Error> merge(const Document& other);

    // Operations are applied at once and undone by `rollback`. While one is open, a second one is
    // closed from the start, and merge and load_incremental fail; do not copy or fork meanwhile.
    Transaction transaction();

    std::expected<std::optional<Value>, Error> get(const ObjId& obj, std::string_view key) const;
    // Every concurrent value under the key, the winning one last.
    std::expected<std::vector<Value>, Error> get_all(const ObjId& obj, std::string_view key) const;
    // In ascending UTF-8 byte order.
    std::expected<std::vector<std::string>, Error> keys(const ObjId& obj) const;
    std::expected<std::size_t, Error> length(const ObjId& obj) const;
    std::expected<ObjType, Error> object_type(const ObjId& obj) const;

    // The change chunk of a change of this document.
    std::optional<base::Bytes> change_chunk(const ChangeHash& hash) const;
    std::size_t change_count() const;
    // Chunks and changes a load with `leave_out_unreadable` left out; 0 for a document read whole.
    // A document with some left out takes no changes (`ReadInPart`): they would be saved without them.
    std::size_t left_out() const;
    // Writes refused so far because the document was read in part.
    std::size_t refused_writes() const;

private:
    friend class Transaction;
    // Shared only with this document's transactions, which hold it weakly.
    std::shared_ptr<detail::DocumentState> state_;
};

} // namespace automerge
