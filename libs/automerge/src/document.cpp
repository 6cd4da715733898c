/*
 * Gives a document its public operations by holding one DocumentState behind a pointer and passing
 * most work to helpers that take that state. Bytes come in through apply_chunks, which splits them
 * into chunks and turns them into changes for the state, or keeps a first document chunk whole
 * when this library cannot model it. load works on a new document that is dropped on failure,
 * while load_incremental and merge change the state in place and roll it back from an undo record.
 * Those two refuse to run while a transaction is open. Reads go straight to the state, and save
 * writes either a fresh document chunk or the carried chunk followed by the recorded changes.
 */
#include "automerge/document.hpp"

#include "automerge/transaction.hpp"

#include "byte_reader.hpp"
#include "chunk.hpp"
#include "document_chunk.hpp"
#include "document_reads.hpp"
#include "document_state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <new>

namespace automerge {

namespace detail {

// Turns a public object id, which names its actor in full, into the short form that uses an index
// into the state's actor table. Both lookups must succeed: with the actor at index 2 and counter
// 5, the result is {5, 2} only if the op set holds an object under that id.
std::expected<OpId, Error> resolve(const DocumentState& state, const ObjId& obj)
{
    // The root is the id with counter 0 and has no actor to look up.
    if (obj.is_root()) {
        return OpId{};
    }
    auto actor = state.ops.actors().find(obj.actor());
    if (actor && state.ops.find(OpId{obj.counter(), *actor})) {
        return OpId{obj.counter(), *actor};
    }
    return std::unexpected(Error{ErrorCode::InvalidObject, fmt::format("no such object: {}", obj.to_string())});
}

// The reverse step of resolve: an object is handed out with its full actor id, since a table index
// means nothing outside this state.
Value to_value(const DocumentState& state, const MapEntry& entry)
{
    if (entry.is_object) {
        return ObjectRef{entry.type, ObjId(entry.id.counter, state.ops.actors()[entry.id.actor])};
    }
    return entry.value;
}

namespace {

// Both would change the state under the open transaction's undo log.
Error transaction_open() { return {ErrorCode::TransactionClosed, "a transaction is open on this document"}; }

// Allocation failure is one more limit reached, never an exception through the API.
template <typename Action>
auto out_of_memory_as_error(Action action) -> decltype(action())
{
    try {
        return action();
    } catch (const std::bad_alloc&) {
        return std::unexpected(Error{ErrorCode::TooLarge, "not enough memory for the Automerge data"});
    }
}

// Reads all chunks of the input into the state. A null `undo` means the state belongs to a new
// document that the caller drops on error; otherwise the applied ops are logged there, and the
// caller must roll back when this returns an error.
std::expected<void, Error> apply_chunks(DocumentState& state, base::ByteView bytes, const LoadOptions& options,
                                        std::vector<AppliedOp>* undo)
{
    if (bytes.size() > options.max_bytes) {
        return std::unexpected(Error{ErrorCode::TooLarge, "Automerge data exceeds the size limit"});
    }
    // One budget covers all chunks together, so many small chunks cannot add up to more than one
    // large one may use.
    Limits limits(options.max_bytes, bytes.size());
    ByteReader reader(bytes);
    std::vector<Change> changes;
    while (!reader.done()) {
        const std::size_t start = reader.position();
        auto chunk = read_chunk(reader, limits);
        if (!chunk) {
            return std::unexpected(chunk.error());
        }
        // Written by another or a newer writer, read as far as this library models it; only as
        // the first chunk of a new document, whose whole state it then is.
        auto carry = [&]() -> std::expected<void, Error> {
            // The failed attempt has already taken from `limits`, so the second reading of the
            // same bytes starts with a budget of its own.
            Limits fresh(options.max_bytes, bytes.size());
            return load_carried_document(bytes.subspan(start, reader.position() - start), chunk->contents, fresh,
                                         state);
        };
        if (chunk->type == ChunkType::Document) {
            // With nothing waiting, each change goes in as soon as it is rebuilt, in the order that
            // sorting all of them would give; its ops never pile up with the rest.
            ChangeSink sink{[&](std::size_t op_count) { state.ops.reserve(op_count); },
                            [&](Change change) -> std::expected<void, Error> {
                                // Once a change is waiting from an earlier chunk, those that
                                // follow wait too, and apply_changes gets them together at the
                                // end.
                                if (changes.empty()) {
                                    return state.apply_change(std::move(change), undo);
                                }
                                changes.push_back(std::move(change));
                                return {};
                            }};
            if (auto loaded = load_document(chunk->contents, limits, sink); !loaded) {
                // A null `undo` is passed by load alone, so a carried chunk cannot enter through
                // load_incremental. The other conditions hold when the chunk starts the input and
                // nothing has gone into the state before it.
                const bool first = start == 0 && undo == nullptr && state.history.empty() && !state.carried;
                // Only unsupported content may be carried or left out; malformed data, exceeded
                // limits and mismatched heads end the load whatever the options say.
                if (loaded.error().code != ErrorCode::Unsupported) {
                    return loaded;
                }
                auto carried = first ? carry() : loaded;
                if (!carried && !(options.leave_out_unreadable && carried.error().code == ErrorCode::Unsupported)) {
                    return carried;
                }
                // Left out; the changes that need it are left out with it.
                state.left_out += carried ? 0 : 1;
            }
            continue;
        }
        auto change = decode_change(chunk->contents, limits);
        if (!change && options.leave_out_unreadable && change.error().code == ErrorCode::Unsupported) {
            ++state.left_out;
            continue;
        }
        if (!change) {
            return std::unexpected(change.error());
        }
        // Saving re-encodes every change; one encoded any other way would then change its hash and
        // the saved document would fail its heads.
        encode_change(*change);
        // decode_change gives the fields and encode_change computes the hash from them, so equal
        // hashes show that the change can be written again without altering its identity.
        if (change->hash != chunk->hash) {
            return std::unexpected(malformed("change chunk is not canonically encoded"));
        }
        changes.push_back(std::move(*change));
    }
    // Change chunks are applied only after the whole input has been read, so an error in a later
    // chunk is found before any of them touches the state.
    return state.apply_changes(std::move(changes), undo, options.leave_out_unreadable ? &state.left_out : nullptr);
}

} // namespace

// Recovers a change with its operations from the chunk kept in the history. merge uses it to get a
// change it can hand to another state.
std::expected<Change, Error> decode_recorded(const Change& recorded)
{
    // The chunk was checked when the change arrived: no cap beyond the memory it already took.
    Limits limits(SIZE_MAX, SIZE_MAX);
    ByteReader reader(recorded.chunk);
    auto chunk = read_chunk(reader, limits);
    if (!chunk) {
        return std::unexpected(chunk.error());
    }
    auto change = decode_change(chunk->contents, limits);
    if (!change) {
        return std::unexpected(change.error());
    }
    // The hash and the chunk are taken from the record, which saves encoding the change again to
    // obtain them.
    change->hash = recorded.hash;
    change->chunk = recorded.chunk;
    return change;
}

} // namespace detail

Document::Document() : Document(ActorId::random()) {}

Document::Document(ActorId actor) : state_(std::make_shared<detail::DocumentState>())
{
    state_->actor = std::move(actor);
}

// A copy gets a DocumentState of its own, so later edits to either document replace nothing in the
// other's state.
Document::Document(const Document& other) : state_(std::make_shared<detail::DocumentState>(*other.state_)) {}

Document& Document::operator=(const Document& other)
{
    if (this != &other) {
        state_ = std::make_shared<detail::DocumentState>(*other.state_);
    }
    return *this;
}

Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

// Empty input is an error here, although load_incremental accepts it: apply_chunks would find no
// chunk and return success with an empty document.
std::expected<Document, Error> Document::load(base::ByteView bytes, const LoadOptions& options)
{
    if (bytes.empty()) {
        return std::unexpected(Error{ErrorCode::NotAutomerge, "not an Automerge document"});
    }
    return detail::out_of_memory_as_error([&]() -> std::expected<Document, Error> {
        Document document;
        if (auto applied = detail::apply_chunks(*document.state_, bytes, options, nullptr); !applied) {
            return std::unexpected(applied.error());
        }
        return document;
    });
}

std::expected<void, Error> Document::load_incremental(base::ByteView bytes, const LoadOptions& options)
{
    if (state_->in_transaction) {
        return std::unexpected(detail::transaction_open());
    }
    // In place, so that the cost follows the new changes rather than the document.
    detail::UndoRecord undo = state_->begin_undo();
    // The memory guard sits inside, around the applying alone, so that running out of memory
    // halfway comes back as an error and still reaches the roll back below.
    auto applied =
        detail::out_of_memory_as_error([&] { return detail::apply_chunks(*state_, bytes, options, &undo.ops); });
    if (!applied) {
        state_->roll_back(undo);
        return applied;
    }
    return {};
}

// The result can be read by load in both cases: it is either one document chunk, or the carried
// chunk with change chunks after it in history order.
base::Bytes Document::save() const
{
    if (!state_->carried) {
        return detail::save_document(*state_);
    }
    // What this library does not model stays as it was written; this document's changes follow.
    base::Bytes out = state_->carried->chunk;
    for (const auto& change : state_->history) {
        out.insert(out.end(), change.chunk.begin(), change.chunk.end());
    }
    return out;
}

const ActorId& Document::actor() const { return state_->actor; }

void Document::set_actor(ActorId actor) { state_->actor = std::move(actor); }

Heads Document::heads() const { return state_->heads; }

Document Document::fork() const { return fork(ActorId::random()); }

// The copy keeps the whole state, history included, and differs only in the actor.
Document Document::fork(ActorId actor) const
{
    Document copy(*this);
    copy.set_actor(std::move(actor));
    return copy;
}

// Applies the changes of the other document that this one lacks, found by hash. Changes inside a
// carried chunk are not in the other's history and cannot be passed on one by one, so the merge
// goes ahead only if this document already has every head of that chunk.
std::expected<void, Error> Document::merge(const Document& other)
{
    if (state_->in_transaction) {
        return std::unexpected(detail::transaction_open());
    }
    if (other.state_->carried && !std::all_of(other.state_->carried->heads.begin(), other.state_->carried->heads.end(),
                                              [&](const ChangeHash& head) { return state_->has(head); })) {
        return std::unexpected(
            Error{ErrorCode::Unsupported, "the other document carries changes this library does not read"});
    }
    return detail::out_of_memory_as_error([&]() -> std::expected<void, Error> {
        std::vector<detail::Change> missing;
        for (const auto& change : other.state_->history) {
            if (!state_->has(change.hash)) {
                // Decoding happens before begin_undo, so a failure here leaves this document as it
                // was.
                auto decoded = detail::decode_recorded(change);
                if (!decoded) {
                    return std::unexpected(decoded.error());
                }
                missing.push_back(std::move(*decoded));
            }
        }
        if (missing.empty()) {
            return {};
        }
        detail::UndoRecord undo = state_->begin_undo();
        // The outer guard covers collecting the missing changes; this inner one keeps an
        // allocation failure from skipping the roll back.
        auto applied =
            detail::out_of_memory_as_error([&] { return state_->apply_changes(std::move(missing), &undo.ops); });
        if (!applied) {
            state_->roll_back(undo);
        }
        return applied;
    });
}

Transaction Document::transaction() { return Transaction(*this); }

std::expected<std::optional<Value>, Error> Document::get(const ObjId& obj, std::string_view key) const
{
    return detail::get(*state_, obj, key);
}

std::expected<std::vector<Value>, Error> Document::get_all(const ObjId& obj, std::string_view key) const
{
    return detail::get_all(*state_, obj, key);
}

std::expected<std::vector<std::string>, Error> Document::keys(const ObjId& obj) const
{
    return detail::keys(*state_, obj);
}

std::expected<std::size_t, Error> Document::length(const ObjId& obj) const { return detail::length(*state_, obj); }

std::expected<ObjType, Error> Document::object_type(const ObjId& obj) const
{
    return detail::object_type(*state_, obj);
}

// by_hash gives the position in the history. Changes held inside a carried chunk have no entry
// there and give nullopt.
std::optional<base::Bytes> Document::change_chunk(const ChangeHash& hash) const
{
    auto it = state_->by_hash.find(hash);
    if (it == state_->by_hash.end()) {
        return std::nullopt;
    }
    return state_->history[it->second].chunk;
}

// Counts the history alone, so the changes inside a carried chunk are not part of the number.
std::size_t Document::change_count() const { return state_->history.size(); }

std::size_t Document::left_out() const { return state_->left_out; }

std::size_t Document::refused_writes() const { return state_->refused_writes; }

} // namespace automerge
