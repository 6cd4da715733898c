/*
 * Turns a change into the bytes of its chunk and back. Encoding first puts actors, preds and deps
 * into a fixed order, so that equal changes give equal bytes and thus equal hashes; then it writes
 * the header fields, the operation columns and the extra bytes, and stores chunk and hash in the
 * change. Decoding takes the same fields in the same order from a chunk's contents, with the
 * caller's limits bounding the operations, and sets neither chunk nor hash. Operations name actors
 * by index into the change's actor list, where the author is index 0.
 */
#include "change.hpp"

#include "byte_reader.hpp"
#include "chunk.hpp"
#include "column_decoders.hpp"
#include "column_encoders.hpp"
#include "column_spec.hpp"
#include "op_decoding.hpp"
#include "op_set.hpp"

#include <algorithm>
#include <map>

namespace automerge::detail {

namespace {

// Puts the non-author actors in ascending order, renumbering every reference to them.
void canonicalize_actors(Change& change)
{
    // Holds the old indexes of the non-author actors, from 1 up; the author keeps index 0 whatever
    // its bytes. The size test keeps an empty list from underflowing.
    std::vector<std::uint32_t> order(change.actors.size() > 0 ? change.actors.size() - 1 : 0);
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i + 1;
    }
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return change.actors[a] < change.actors[b]; });
    // Maps old index to new. With actors C, B, A the sorted order is 2, 1, so remap becomes 0, 2,
    // 1 and the new list C, A, B.
    std::vector<std::uint32_t> remap(change.actors.size(), 0);
    std::vector<ActorId> actors{change.actors.empty() ? ActorId{} : change.actors[0]};
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        remap[order[i]] = i + 1;
        actors.push_back(change.actors[order[i]]);
    }
    for (auto& op : change.ops) {
        // Counter 0 means the root object, whose actor index has no meaning and is left alone.
        if (op.obj.counter != 0) {
            op.obj.actor = remap[op.obj.actor];
        }
        for (auto& pred : op.pred) {
            pred.actor = remap[pred.actor];
        }
        // Ties are broken by actor bytes, not by index, because the author's index 0 says nothing
        // about its place in byte order: with author C at 0 and A at 1, 5@A goes before 5@C. The
        // preds are already renumbered, so the lookup must use the new list; the change still
        // holds the old one here.
        std::sort(op.pred.begin(), op.pred.end(), [&](const ChangeOpId& a, const ChangeOpId& b) {
            if (a.counter != b.counter) {
                return a.counter < b.counter;
            }
            return actors[a.actor] < actors[b.actor];
        });
    }
    change.actors = std::move(actors);
}

void write_prefixed(base::Bytes& out, base::ByteView bytes)
{
    write_uleb(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<EncodedColumn> encode_ops(const Change& change)
{
    UintEncoder obj_actor, obj_ctr, action, pred_group, pred_actor;
    StringEncoder key_str;
    BooleanEncoder insert;
    ValueEncoder value;
    DeltaEncoder pred_ctr;
    std::size_t value_bytes = 0;
    // A first pass sums the bounds so that room for the raw values is reserved once.
    for (const auto& op : change.ops) {
        value_bytes += raw_size_bound(op.value);
    }
    value.reserve_raw(value_bytes);
    for (const auto& op : change.ops) {
        // The root object is written as null in both columns, which keeps them in step with the
        // other rows.
        if (op.obj.counter == 0) {
            obj_actor.append_null();
            obj_ctr.append_null();
        } else {
            obj_actor.append(op.obj.actor);
            obj_ctr.append(op.obj.counter);
        }
        key_str.append(op.key);
        insert.append(false);
        action.append(static_cast<std::uint64_t>(op.action));
        value.append(op.value);
        // Preds are flattened: the group column holds a count per operation, the other two hold
        // the entries one after another. Two operations with 2 and 0 preds give groups 2, 0 and
        // two entries.
        pred_group.append(op.pred.size());
        for (const auto& pred : op.pred) {
            pred_actor.append(pred.actor);
            pred_ctr.append(static_cast<std::int64_t>(pred.counter));
        }
    }
    std::vector<EncodedColumn> columns;
    columns.push_back({column::obj_actor, obj_actor.finish()});
    columns.push_back({column::obj_ctr, obj_ctr.finish()});
    columns.push_back({column::key_str, key_str.finish()});
    columns.push_back({column::insert, insert.finish()});
    columns.push_back({column::action, action.finish()});
    columns.push_back({column::value_meta, value.finish_meta()});
    columns.push_back({column::value_raw, value.finish_raw()});
    columns.push_back({column::pred_group, pred_group.finish()});
    columns.push_back({column::pred_actor, pred_actor.finish()});
    columns.push_back({column::pred_ctr, pred_ctr.finish()});
    return columns;
}

std::expected<std::vector<ChangeOp>, Error> decode_ops(const ColumnSet& columns, std::size_t actor_count,
                                                       Limits& limits)
{
    OpColumnReader fields(columns);
    UintDecoder pred_group(columns.get(column::pred_group)), pred_actor(columns.get(column::pred_actor));
    DeltaDecoder pred_ctr(columns.get(column::pred_ctr));
    std::vector<ChangeOp> ops;
    // Goes on while either side has rows, so a group column longer than the operation columns is
    // not silently dropped.
    while (!fields.done() || !pred_group.done()) {
        // Charged before the row is decoded: a few bytes of run-length data can stand for a great
        // many rows, and the limit must stop them before they take memory.
        if (auto taken = limits.take(sizeof(ChangeOp) + applied_op_memory); !taken) {
            return std::unexpected(taken.error());
        }
        auto op = fields.next(actor_count, limits);
        if (!op) {
            return std::unexpected(op.error());
        }
        auto preds = read_op_ids(pred_group, pred_actor, pred_ctr, actor_count, limits);
        if (!preds) {
            return std::unexpected(preds.error());
        }
        ChangeOp change_op{{op->obj.counter, op->obj.actor}, std::move(op->key), op->action, std::move(op->value), {}};
        for (const auto& pred : *preds) {
            change_op.pred.push_back({pred.counter, pred.actor});
        }
        ops.push_back(std::move(change_op));
    }
    // Entries left over belong to no operation, as when the groups add up to 2 but three actors
    // are stored.
    if (!pred_actor.done() || !pred_ctr.done()) {
        return std::unexpected(malformed("pred columns longer than their groups"));
    }
    return ops;
}

} // namespace

// Needs at least the author in the actor list. The change itself is reordered, so actor indexes
// taken from it before this call may no longer fit.
void encode_change(Change& change)
{
    canonicalize_actors(change);
    std::sort(change.deps.begin(), change.deps.end());

    // Built in place behind room for the chunk header: a large change is never copied whole.
    base::Bytes contents(chunk_header_room);
    write_uleb(contents, change.deps.size());
    for (const auto& dep : change.deps) {
        contents.insert(contents.end(), dep.begin(), dep.end());
    }
    write_prefixed(contents, change.actors[0].bytes());
    write_uleb(contents, change.seq);
    write_uleb(contents, change.start_op);
    write_sleb(contents, change.time);
    // A missing message is written as an empty one, and decoding reads empty as missing, so an
    // empty message does not come back as such.
    write_prefixed(contents, base::as_bytes(change.message.value_or("")));
    // The author was written before the sequence number, so it is neither counted nor repeated
    // here.
    write_uleb(contents, change.actors.size() - 1);
    for (std::size_t i = 1; i < change.actors.size(); ++i) {
        write_prefixed(contents, change.actors[i].bytes());
    }
    write_columns(encode_ops(change), contents, contents);
    contents.insert(contents.end(), change.extra.begin(), change.extra.end());
    change.chunk = finish_chunk(ChunkType::Change, std::move(contents), &change.hash);
}

std::expected<Change, Error> decode_change(base::ByteView contents, Limits& limits)
{
    ByteReader reader(contents);
    Change change;
    auto dep_count = reader.uleb();
    if (!dep_count) {
        return std::unexpected(dep_count.error());
    }
    // Dividing avoids the overflow that multiplying the count by 32 could cause: 70 bytes left
    // allow at most 2 hashes. It also guarantees that the 32-byte reads below succeed, which is
    // why they are dereferenced unchecked.
    if (*dep_count > reader.remaining() / 32) {
        return std::unexpected(truncated("change dependencies"));
    }
    for (std::uint64_t i = 0; i < *dep_count; ++i) {
        auto bytes = reader.bytes(32);
        ChangeHash dep{};
        std::copy(bytes->begin(), bytes->end(), dep.begin());
        change.deps.push_back(dep);
    }
    auto actor = reader.prefixed();
    if (!actor) {
        return std::unexpected(actor.error());
    }
    change.actors.emplace_back(base::Bytes(actor->begin(), actor->end()));
    auto seq = reader.uleb();
    // A failure is handed down the chain, so the one test of the time reports the first error of
    // the three and no later field is read after it.
    auto start_op = seq ? reader.uleb() : seq;
    auto time = start_op ? reader.sleb() : std::expected<std::int64_t, Error>(std::unexpect, start_op.error());
    if (!time) {
        return std::unexpected(time.error());
    }
    change.seq = *seq;
    change.start_op = *start_op;
    change.time = *time;
    auto message = reader.prefixed();
    if (!message) {
        return std::unexpected(message.error());
    }
    if (!message->empty()) {
        std::string_view text = base::as_text(*message);
        if (!is_utf8(text)) {
            return std::unexpected(malformed("change message is not UTF-8"));
        }
        change.message = std::string(text);
    }
    auto other_count = reader.uleb();
    if (!other_count) {
        return std::unexpected(other_count.error());
    }
    // An actor takes at least its length byte, so a larger count cannot be true and is refused
    // before the loop.
    if (*other_count > reader.remaining()) {
        return std::unexpected(truncated("change actors"));
    }
    for (std::uint64_t i = 0; i < *other_count; ++i) {
        auto other = reader.prefixed();
        if (!other) {
            return std::unexpected(other.error());
        }
        change.actors.emplace_back(base::Bytes(other->begin(), other->end()));
    }
    ColumnSet columns;
    if (auto read = columns.read_meta(reader); !read) {
        return std::unexpected(read.error());
    }
    if (auto read = columns.read_data(reader, limits); !read) {
        return std::unexpected(read.error());
    }
    // The other actors must have been read by now, as their number goes with the author's into the
    // decoding of actor indexes.
    auto ops = decode_ops(columns, change.actors.size(), limits);
    if (!ops) {
        return std::unexpected(ops.error());
    }
    change.ops = std::move(*ops);
    // Holding both to half the range keeps the start counter plus the number of operations from
    // wrapping around 64 bits.
    if (change.seq == 0 || change.start_op == 0 || change.start_op > UINT64_MAX / 2 ||
        change.ops.size() > UINT64_MAX / 2) {
        return std::unexpected(malformed("change sequence number or operation counter out of range"));
    }
    // Trailing bytes are kept because they are part of what was hashed; encoding writes them back
    // at the end.
    auto extra = reader.rest();
    change.extra.assign(extra.begin(), extra.end());
    return change;
}

} // namespace automerge::detail
