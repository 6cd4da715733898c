/*
 * Collects map edits to a document and turns them into one change. An edit is applied to the
 * shared document state at once through PendingChange::add, which also notes the operation and its
 * undo record, so reads made meanwhile see it. Commit encodes the noted operations and records the
 * change; rollback, which the destructor also runs, undoes them. The state is held weakly, so a
 * transaction does not keep its document alive between calls, and the in_transaction flag in the
 * state lets one transaction at a time be open.
 */
#include "automerge/transaction.hpp"

#include "automerge/document.hpp"

#include "byte_reader.hpp"
#include "document_reads.hpp"
#include "document_state.hpp"

#include <algorithm>
#include <chrono>
#include <unordered_map>

namespace automerge {

namespace detail {

// An operation as build_change needs it. Actors inside the ids are indexes into the document's
// actor table, and pred holds the ids of the values visible under the key when the operation was
// made, which it replaces.
struct PendingOp {
    OpId obj;
    std::string key;
    Action action = Action::Put;
    ScalarValue value;
    std::vector<OpId> pred;
};

struct PendingChange {
    // Raw pointer, to be used only while the caller holds the state locked; Transaction locks its
    // weak pointer before it calls anything that follows this one.
    DocumentState* state = nullptr;
    std::uint32_t actor = 0;
    std::uint64_t start_op = 0;
    std::uint64_t seq = 0;
    std::vector<PendingOp> ops;
    // Undo records in the order of application, one for each entry of ops.
    std::vector<AppliedOp> applied;

    std::expected<OpId, Error> add(const ObjId& obj, std::string_view key, Action action, ScalarValue value);
};

std::expected<OpId, Error> PendingChange::add(const ObjId& obj, std::string_view key, Action action, ScalarValue value)
{
    // Text that is not UTF-8 would be committed and saved, and the document would no longer load.
    if (!detail::is_utf8(key)) {
        return std::unexpected(malformed("key is not UTF-8"));
    }
    if (const auto* text = std::get_if<std::string>(&value); text && !detail::is_utf8(*text)) {
        return std::unexpected(malformed("string value is not UTF-8"));
    }
    auto target = resolve(*state, obj);
    if (!target) {
        return std::unexpected(target.error());
    }
    auto visible = state->ops.visible(*state->ops.find(*target), key);
    // Like the reference library: deleting nothing, or putting the value already there, is no op.
    if (action == Action::Delete && visible.empty()) {
        // A default id tells the caller that nothing was noted. It still counts as success, so put
        // and delete_key return normally.
        return OpId{};
    }
    // Two conflicting values do not count as already there: putting one of them again makes an
    // operation whose pred names both, which settles the conflict.
    if (action == Action::Put && visible.size() == 1 && !visible[0]->is_object && !visible[0]->unread &&
        visible[0]->value == value) {
        return OpId{};
    }
    // Counters run without gaps because ops grows only after apply succeeds: with start_op 8 and
    // two operations noted, the next gets 10, and if it fails, 10 stays free for its successor.
    OpId id{start_op + ops.size(), actor};
    std::vector<OpId> pred;
    for (const auto* entry : visible) {
        pred.push_back(entry->id);
    }
    auto done = state->ops.apply(id, *target, std::string(key), action, value, pred);
    if (!done) {
        return std::unexpected(done.error());
    }
    applied.push_back(std::move(*done));
    ops.push_back(PendingOp{*target, std::string(key), action, std::move(value), std::move(pred)});
    return id;
}

namespace {

Error closed() { return {ErrorCode::TransactionClosed, "the transaction is already committed or rolled back"}; }

Error document_gone() { return {ErrorCode::TransactionClosed, "the transaction's document no longer exists"}; }

// Translates the document's actor indexes into the change's own table, where the author is 0 and
// others follow in order of first use. With author 4, a pred by actor 9 gives 9 the local index 1,
// and later ids by 9 reuse it. Must run before record_change, since it takes the dependencies from
// the heads as they stand.
Change build_change(const PendingChange& pending, const CommitOptions& options)
{
    const DocumentState& state = *pending.state;
    const ActorTable& table = state.ops.actors();
    Change change;
    change.actors.push_back(table[pending.actor]);
    std::unordered_map<std::uint32_t, std::uint32_t> local{{pending.actor, 0}};
    auto local_id = [&](const OpId& id) {
        // Counter 0 belongs to no operation, as counters start at max_op + 1, so no actor is
        // looked up or added for it.
        if (id.counter == 0) {
            return ChangeOpId{};
        }
        auto [it, inserted] = local.try_emplace(id.actor, static_cast<std::uint32_t>(change.actors.size()));
        if (inserted) {
            change.actors.push_back(table[id.actor]);
        }
        return ChangeOpId{id.counter, it->second};
    };
    for (const auto& op : pending.ops) {
        ChangeOp out{local_id(op.obj), op.key, op.action, op.value, {}};
        for (const auto& pred : op.pred) {
            out.pred.push_back(local_id(pred));
        }
        change.ops.push_back(std::move(out));
    }
    change.seq = pending.seq;
    change.start_op = pending.start_op;
    change.time = options.time.value_or(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    change.message = options.message;
    change.deps = state.heads;
    // The author's previous change is always a dependency, even when later changes cover it.
    auto progress = state.progress.find(change.actors[0]);
    if (progress != state.progress.end() && progress->second.last_change &&
        std::find(change.deps.begin(), change.deps.end(), *progress->second.last_change) == change.deps.end()) {
        change.deps.push_back(*progress->second.last_change);
    }
    // Comes last, when the other fields are filled in; commit takes the hash from the returned
    // change.
    encode_change(change);
    return change;
}

} // namespace

} // namespace detail

// A transaction born closed has no pending_, so its own rollback returns early and leaves the flag
// of the first one set.
Transaction::Transaction(Document& document) : state_(document.state_)
{
    detail::DocumentState& state = *document.state_;
    if (state.in_transaction) {
        return; // a second transaction would reuse the first one's op counters: born closed
    }
    pending_ = std::make_unique<detail::PendingChange>();
    pending_->state = &state;
    state.in_transaction = true;
    pending_->actor = state.ops.actors().intern(state.actor);
    // With max_op 7 the first operation gets counter 8. The sequence number below continues this
    // actor's own count, so an actor without progress starts at 1.
    pending_->start_op = state.max_op + 1;
    auto progress = state.progress.find(state.actor);
    pending_->seq = (progress == state.progress.end() ? 0 : progress->second.seq) + 1;
}

// The moved-from object is left without pending_, so the rollback in its destructor touches
// nothing.
Transaction::Transaction(Transaction&&) noexcept = default;

Transaction::~Transaction() { rollback(); }

std::expected<std::shared_ptr<detail::DocumentState>, Error> Transaction::document() const
{
    auto state = state_.lock();
    if (!state) {
        return std::unexpected(detail::document_gone());
    }
    return state;
}

std::expected<std::shared_ptr<detail::DocumentState>, Error> Transaction::open() const
{
    auto state = document();
    if (state && !pending_) {
        return std::unexpected(detail::closed());
    }
    return state;
}

// Stands before the three editing calls, so a document read in part takes no new operation. The
// state counts the refusals.
std::expected<std::shared_ptr<detail::DocumentState>, Error> Transaction::writable() const
{
    auto state = open();
    if (state && (*state)->left_out > 0) {
        ++(*state)->refused_writes;
        return std::unexpected(
            Error{ErrorCode::ReadInPart, "the document was read in part: a change would be saved without the rest"});
    }
    return state;
}

std::expected<void, Error> Transaction::put(const ObjId& obj, std::string_view key, ScalarValue value)
{
    auto state = writable();
    if (!state) {
        return std::unexpected(state.error());
    }
    auto id = pending_->add(obj, key, detail::Action::Put, std::move(value));
    if (!id) {
        return std::unexpected(id.error());
    }
    return {};
}

std::expected<ObjId, Error> Transaction::put_object(const ObjId& obj, std::string_view key, ObjType type)
{
    auto state = writable();
    if (!state) {
        return std::unexpected(state.error());
    }
    if (type != ObjType::Map) {
        return std::unexpected(Error{ErrorCode::Unsupported, "only maps can be created"});
    }
    // The no-op tests in add do not cover MakeMap, so the id is a real one even if a map already
    // sits under the key; the new map then replaces it.
    auto id = pending_->add(obj, key, detail::Action::MakeMap, Null{});
    if (!id) {
        return std::unexpected(id.error());
    }
    return ObjId(id->counter, (*state)->ops.actors()[id->actor]);
}

std::expected<void, Error> Transaction::delete_key(const ObjId& obj, std::string_view key)
{
    auto state = writable();
    if (!state) {
        return std::unexpected(state.error());
    }
    auto id = pending_->add(obj, key, detail::Action::Delete, Null{});
    if (!id) {
        return std::unexpected(id.error());
    }
    return {};
}

// Needs a living document but not an open transaction: after a commit or rollback, this and the
// other reads show what the document then holds.
std::expected<std::optional<Value>, Error> Transaction::get(const ObjId& obj, std::string_view key) const
{
    auto state = document();
    return state ? detail::get(**state, obj, key) : std::unexpected(state.error());
}

std::expected<std::vector<Value>, Error> Transaction::get_all(const ObjId& obj, std::string_view key) const
{
    auto state = document();
    return state ? detail::get_all(**state, obj, key) : std::unexpected(state.error());
}

std::expected<std::vector<std::string>, Error> Transaction::keys(const ObjId& obj) const
{
    auto state = document();
    return state ? detail::keys(**state, obj) : std::unexpected(state.error());
}

std::expected<std::size_t, Error> Transaction::length(const ObjId& obj) const
{
    auto state = document();
    return state ? detail::length(**state, obj) : std::unexpected(state.error());
}

std::expected<ObjType, Error> Transaction::object_type(const ObjId& obj) const
{
    auto state = document();
    return state ? detail::object_type(**state, obj) : std::unexpected(state.error());
}

std::size_t Transaction::pending_ops() const { return pending_ && !state_.expired() ? pending_->ops.size() : 0; }

std::expected<std::optional<ChangeHash>, Error> Transaction::commit(const CommitOptions& options)
{
    auto state = open();
    if (!state) {
        return std::unexpected(state.error());
    }
    if (options.message && !detail::is_utf8(*options.message)) {
        return std::unexpected(detail::malformed("commit message is not UTF-8"));
    }
    // Taken only after the message check, so a refused message leaves the transaction open with
    // its operations. From here on it is closed, even if there was nothing to commit.
    auto pending = std::move(pending_);
    (*state)->in_transaction = false;
    if (pending->ops.empty()) {
        return std::nullopt;
    }
    detail::Change change = detail::build_change(*pending, options);
    // Copied first, because the change is moved away on the next line.
    ChangeHash hash = change.hash;
    (*state)->record_change(std::move(change));
    return hash;
}

// A second call, or one after commit, finds no pending_ and changes nothing, which lets the
// destructor call it unconditionally.
void Transaction::rollback()
{
    auto state = state_.lock();
    if (!pending_ || !state) {
        pending_.reset(); // a document that is gone took the applied operations with it
        return;
    }
    // Newest first, since a later operation may rest on an earlier one: after a put and a delete
    // of one key, the delete has to be undone before the put it removed.
    for (auto it = pending_->applied.rbegin(); it != pending_->applied.rend(); ++it) {
        state->ops.undo(*it);
    }
    state->in_transaction = false;
    pending_.reset();
}

} // namespace automerge
