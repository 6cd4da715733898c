/*
 * Turns the columns that store operations into rows of checked fields. OpColumnReader moves its
 * columns forward together, one row per call to next, so a caller has to stop at the first error,
 * when some columns may be a row ahead of others. Ids pass through two steps: read_raw_id takes a
 * nullable actor and counter, then complete_id demands both and checks them. The free functions at
 * the end reuse those steps for single ids and for counted groups of ids.
 */
#include "op_decoding.hpp"

#include <optional>

namespace automerge::detail {

namespace {

Error unsupported(const char* what) { return {ErrorCode::Unsupported, what}; }

// One row of an actor and counter column pair. Either half may be null here; the caller decides
// which nulls are acceptable.
struct RawOpId {
    std::optional<std::uint64_t> actor;
    std::optional<std::uint64_t> counter;
};

// Moves both columns on by one row. The counter decoder is a template parameter because object
// counters come from a UintDecoder and the others from a DeltaDecoder.
template <typename CounterDecoder>
std::expected<RawOpId, Error> read_raw_id(UintDecoder& actor, CounterDecoder& counter)
{
    auto a = actor.next();
    if (!a) {
        return std::unexpected(a.error());
    }
    auto c = counter.next();
    if (!c) {
        return std::unexpected(c.error());
    }
    RawOpId id{*a, std::nullopt};
    if (*c) {
        // Without this check a signed counter of -1 would be cast to 2^64 - 1 and pass for a huge
        // valid one.
        if constexpr (std::is_signed_v<std::decay_t<decltype(**c)>>) {
            if (**c < 0) {
                return std::unexpected(malformed("negative operation counter"));
            }
        }
        id.counter = static_cast<std::uint64_t>(**c);
    }
    return id;
}

// Accepts only an id with both halves present and a counter of at least 1, since counter 0 stands
// for the root and is never written out as an id.
std::expected<ColumnOpId, Error> complete_id(const RawOpId& raw, std::size_t actor_count)
{
    if (!raw.actor || !raw.counter || *raw.counter == 0) {
        return std::unexpected(malformed("incomplete operation id"));
    }
    // Compared at full width before the narrowing below: with 3 actors, index 2 passes and 3
    // fails, and 2^32 fails too instead of wrapping to 0.
    if (*raw.actor >= actor_count) {
        return std::unexpected(malformed("actor index out of range"));
    }
    return ColumnOpId{*raw.counter, static_cast<std::uint32_t>(*raw.actor)};
}

// Lets through only the actions that maps need. Known actions outside that set are Unsupported,
// while a null or an unlisted number is malformed, so callers can tell a missing feature from
// broken data.
std::expected<Action, Error> to_action(std::optional<std::uint64_t> action)
{
    if (!action) {
        return std::unexpected(malformed("operation without an action"));
    }
    switch (*action) {
    case static_cast<std::uint64_t>(Action::MakeMap): return Action::MakeMap;
    case static_cast<std::uint64_t>(Action::Put): return Action::Put;
    case static_cast<std::uint64_t>(Action::Delete): return Action::Delete;
    case static_cast<std::uint64_t>(Action::MakeList):
    case static_cast<std::uint64_t>(Action::MakeText):
        return std::unexpected(unsupported("list and text objects are not supported"));
    case static_cast<std::uint64_t>(Action::Increment):
        return std::unexpected(unsupported("counters are not supported"));
    case static_cast<std::uint64_t>(Action::MakeTable):
        return std::unexpected(unsupported("table objects are not supported"));
    case static_cast<std::uint64_t>(Action::Mark): return std::unexpected(unsupported("marks are not supported"));
    default: return std::unexpected(malformed("unknown operation action"));
    }
}

// Counts only the payload whose length varies, text and bytes; other values add 0 to the memory
// charge in next.
std::size_t scalar_size(const ScalarValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value)) {
        return text->size();
    }
    if (const auto* bytes = std::get_if<base::Bytes>(&value)) {
        return bytes->size();
    }
    return 0;
}

} // namespace

OpColumnReader::OpColumnReader(const ColumnSet& columns, bool tolerant)
    : obj_actor_(columns.get(column::obj_actor)), obj_ctr_(columns.get(column::obj_ctr)),
      key_actor_(columns.get(column::key_actor)), key_ctr_(columns.get(column::key_ctr)),
      key_str_(columns.get(column::key_str)), insert_(columns.get(column::insert)),
      action_(columns.get(column::action)), value_(columns.get(column::value_meta), columns.get(column::value_raw)),
      tolerant_(tolerant)
{
}

// One column with data left is enough to keep this false, so looping until done also reaches rows
// that only some columns still cover.
bool OpColumnReader::done() const
{
    return obj_actor_.done() && obj_ctr_.done() && key_actor_.done() && key_ctr_.done() && key_str_.done() &&
           insert_.done() && action_.done() && value_.done();
}

std::expected<OpFields, Error> OpColumnReader::next(std::size_t actor_count, Limits& limits)
{
    OpFields op;
    auto obj = read_raw_id(obj_actor_, obj_ctr_);
    if (!obj) {
        return std::unexpected(obj.error());
    }
    // Both halves null means the root object, which is what the default `op.obj` with counter 0
    // already says. One null half goes to complete_id and is rejected as malformed.
    if (obj->actor || obj->counter) {
        auto id = complete_id(*obj, actor_count);
        if (!id) {
            return std::unexpected(id.error());
        }
        op.obj = *id;
    }
    auto key_elem = read_raw_id(key_actor_, key_ctr_);
    auto key = key_str_.next();
    auto insert = insert_.next();
    // The three key columns have all been read by now; if several failed, the first in reading
    // order is reported.
    if (!key_elem || !key || !insert) {
        return std::unexpected(!key_elem ? key_elem.error() : !key ? key.error() : insert.error());
    }
    // An insert flag or an element id marks a position in a sequence. This is tested before the
    // string key, so a row that has both counts as a position and its key is dropped.
    if (*insert || key_elem->actor || key_elem->counter) {
        if (!tolerant_) {
            return std::unexpected(unsupported("list and text objects are not supported"));
        }
        op.position_key = true;
    } else if (!*key) {
        return std::unexpected(malformed("operation without a key"));
    } else {
        op.key = std::move(**key);
    }
    auto action = action_.next();
    if (!action) {
        return std::unexpected(action.error());
    }
    // Tolerant mode keeps actions that to_action would refuse, such as Increment. The bound keeps
    // the cast within the known numbers. A null action falls to the last branch in either mode and
    // is malformed there.
    if (tolerant_ && *action && **action <= static_cast<std::uint64_t>(Action::Mark)) {
        op.action = static_cast<Action>(**action);
    } else if (tolerant_ && *action) {
        op.unknown_action = true;
    } else {
        auto kind = to_action(*action);
        if (!kind) {
            return std::unexpected(kind.error());
        }
        op.action = *kind;
    }
    auto raw = value_.next_raw();
    if (!raw) {
        return std::unexpected(raw.error());
    }
    auto value = decode_scalar(*raw);
    // Only an unsupported type is replaced by Null; a malformed value still fails in tolerant
    // mode.
    if (!value && tolerant_ && value.error().code == ErrorCode::Unsupported) {
        op.unread_value = true;
        value = Null{};
    }
    if (!value) {
        return std::unexpected(value.error());
    }
    // Counters and marks carry values; these ops are passed over.
    if (!tolerant_ && op.action != Action::Put && !std::holds_alternative<Null>(*value)) {
        return std::unexpected(malformed("value on an operation that takes none"));
    }
    op.value = std::move(*value);
    // Copied twice: into the decoded operation and into the document's entry.
    if (auto taken = limits.take(2, op.key.size() + scalar_size(op.value)); !taken) {
        return std::unexpected(taken.error());
    }
    return op;
}

std::expected<ColumnOpId, Error> read_op_id(UintDecoder& actor, DeltaDecoder& counter, std::size_t actor_count)
{
    auto raw = read_raw_id(actor, counter);
    if (!raw) {
        return std::unexpected(raw.error());
    }
    return complete_id(*raw, actor_count);
}

std::expected<SmallList<ColumnOpId>, Error> read_op_ids(UintDecoder& group, UintDecoder& actor, DeltaDecoder& counter,
                                                        std::size_t actor_count, Limits& limits)
{
    auto count = group.next();
    if (!count) {
        return std::unexpected(count.error());
    }
    SmallList<ColumnOpId> ids;
    // A null count is read as an empty group. The whole group is charged below before the loop
    // starts, so an oversized count can be refused before any id is decoded or stored.
    std::uint64_t n = count->value_or(0);
    // Each id is decoded, copied into its operation and recorded as its target's successor.
    if (auto taken = limits.take(n, 3 * sizeof(ColumnOpId)); !taken) {
        return std::unexpected(taken.error());
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        auto id = read_op_id(actor, counter, actor_count);
        if (!id) {
            return std::unexpected(id.error());
        }
        ids.push_back(*id);
    }
    return ids;
}

} // namespace automerge::detail
