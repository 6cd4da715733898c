/*
 * Converts between a DocumentState and a document chunk, which stores all changes as one table of
 * change rows and one table of op rows. Saving ranks the authors, encodes both tables and appends
 * them to one buffer. Loading has to reverse a compaction: op rows list only their successors, so
 * predecessors and deletes are rebuilt, ops are dealt out to changes by counter, and each change
 * is encoded again to get its hash before it goes to the sink. The heads are compared last, after
 * the sink has taken every change. A chunk with content outside this model is read by a second
 * path, which fills the op set directly and keeps the original bytes for saving.
 */
#include "document_chunk.hpp"

#include "byte_reader.hpp"
#include "chunk.hpp"
#include "column_decoders.hpp"
#include "column_encoders.hpp"
#include "column_spec.hpp"
#include "op_decoding.hpp"
#include "op_id_map.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <queue>
#include <unordered_set>

namespace automerge::detail {

namespace {

// Columns longer than this are deflated, as the reference library does.
constexpr std::size_t deflate_threshold = 256;

// Writes one row per change in history order. The row number of a change is thus its index in the
// history, which is what the dependency column refers to.
std::vector<EncodedColumn> encode_change_columns(const DocumentState& state,
                                                 const std::vector<std::uint32_t>& actor_rank)
{
    UintEncoder actor, deps_group;
    DeltaEncoder seq, max_op, time, deps_index;
    StringEncoder message;
    ValueEncoder extra;
    for (const auto& change : state.history) {
        // The first actor of a change is its author; `actor_rank` turns the table index into the
        // position in the saved actor list.
        actor.append(actor_rank[*state.ops.actors().find(change.actors[0])]);
        seq.append(static_cast<std::int64_t>(change.seq));
        max_op.append(static_cast<std::int64_t>(change.max_op()));
        time.append(change.time);
        if (change.message) {
            // A missing message still takes a row as a null, otherwise all later messages would
            // move up to the wrong change.
            message.append(*change.message);
        } else {
            message.append_null();
        }
        deps_group.append(change.deps.size());
        // In the change's own (hash) order: the reference library rebuilds the deps in this order.
        for (const auto& dep : change.deps) {
            // Every dependency must be in the history, as `at` throws for an unknown hash. A
            // change with deps at history positions 3 and 5 writes 2 in the group column and then
            // 3 and 5 here.
            deps_index.append(static_cast<std::int64_t>(state.by_hash.at(dep)));
        }
        extra.append_bytes(change.extra);
    }
    std::vector<EncodedColumn> columns;
    columns.push_back({column::change_actor, actor.finish()});
    columns.push_back({column::change_seq, seq.finish()});
    columns.push_back({column::change_max_op, max_op.finish()});
    columns.push_back({column::change_time, time.finish()});
    columns.push_back({column::change_message, message.finish()});
    columns.push_back({column::change_deps_group, deps_group.finish()});
    columns.push_back({column::change_deps_index, deps_index.finish()});
    columns.push_back({column::change_extra_meta, extra.finish_meta()});
    columns.push_back({column::change_extra_raw, extra.finish_raw()});
    return columns;
}

// Writes one row per stored entry, going through objects, then keys, then the entries of a key in
// the op set's order. Deletes get no row: they appear only as successors of the entries they
// removed.
std::vector<EncodedColumn> encode_op_columns(const DocumentState& state, const std::vector<std::uint32_t>& actor_rank)
{
    UintEncoder obj_actor, obj_ctr, id_actor, action, succ_group, succ_actor;
    StringEncoder key_str;
    DeltaEncoder id_ctr, succ_ctr;
    BooleanEncoder insert;
    ValueEncoder value;
    const OpSet& ops = state.ops;
    std::vector<OpId> succ;
    std::vector<const MapEntry*> sorted;
    const std::vector<OpId> objects = ops.sorted_objects();
    // An open transaction has applied its operations already; they all count past the committed
    // ones, and the file holds only what is committed.
    const std::uint64_t committed = state.max_op;
    // With 10 as the last committed counter and a transaction that has added op 11, op 11 gets no
    // row. An entry that op 11 overwrote is written without that successor, so it reads as current
    // in the file.
    auto is_pending = [&](const OpId& id) { return state.in_transaction && id.counter > committed; };
    std::size_t value_bytes = 0;
    // A first pass adds up an upper bound for the value bytes, so the raw buffer is reserved once
    // rather than grown. Pending entries are counted too, which only makes the bound larger.
    for (const OpId& obj : objects) {
        for (const auto& [key, entries] : ops.find(obj)->props) {
            for (std::uint32_t i = 0; i < entries.size(); ++i) {
                value_bytes += raw_size_bound(entries[i].value);
            }
        }
    }
    value.reserve_raw(value_bytes);
    for (const OpId& obj : objects) {
        for (const auto& [key, entries] : ops.find(obj)->props) {
            ops.sorted(entries, sorted);
            for (const MapEntry* entry_ptr : sorted) {
                const MapEntry& entry = *entry_ptr;
                if (is_pending(entry.id)) {
                    continue;
                }
                // Objects of the root are told by nulls in both object columns, not by a zero
                // counter.
                if (obj.counter == 0) {
                    obj_actor.append_null();
                    obj_ctr.append_null();
                } else {
                    obj_actor.append(actor_rank[obj.actor]);
                    obj_ctr.append(obj.counter);
                }
                key_str.append(key);
                id_actor.append(actor_rank[entry.id.actor]);
                id_ctr.append(static_cast<std::int64_t>(entry.id.counter));
                insert.append(false);
                // MakeMap stands for every object here. Entries for lists, texts and tables come
                // in through a carried chunk, and Document::save writes such a document from that
                // chunk instead.
                action.append(static_cast<std::uint64_t>(entry.is_object ? Action::MakeMap : Action::Put));
                // Making an object has no value, but the value column needs a null to stay in step
                // with the other columns.
                if (entry.is_object) {
                    value.append(ScalarValue{Null{}});
                } else {
                    value.append(entry.value);
                }
                // `succ` is one buffer reused for all entries, so it has to be emptied for each.
                succ.clear();
                std::copy_if(entry.succ.begin(), entry.succ.end(), std::back_inserter(succ),
                             [&](const OpId& id) { return !is_pending(id); });
                std::sort(succ.begin(), succ.end(), [&](const OpId& a, const OpId& b) { return ops.less(a, b); });
                // The group column holds the number of successors, zero included; the two columns
                // after it are read by that count.
                succ_group.append(succ.size());
                for (const auto& s : succ) {
                    succ_actor.append(actor_rank[s.actor]);
                    succ_ctr.append(static_cast<std::int64_t>(s.counter));
                }
            }
        }
    }
    // Only string keys are written, since every entry here sits under a map key. The list is built
    // in ascending spec order, as write_columns requires.
    std::vector<EncodedColumn> columns;
    columns.push_back({column::obj_actor, obj_actor.finish()});
    columns.push_back({column::obj_ctr, obj_ctr.finish()});
    columns.push_back({column::key_str, key_str.finish()});
    columns.push_back({column::id_actor, id_actor.finish()});
    columns.push_back({column::id_ctr, id_ctr.finish()});
    columns.push_back({column::insert, insert.finish()});
    columns.push_back({column::action, action.finish()});
    columns.push_back({column::value_meta, value.finish_meta()});
    columns.push_back({column::value_raw, value.finish_raw()});
    columns.push_back({column::succ_group, succ_group.finish()});
    columns.push_back({column::succ_actor, succ_actor.finish()});
    columns.push_back({column::succ_ctr, succ_ctr.finish()});
    return columns;
}

// One row of the op columns. The actor numbers in it, also those inside `fields`, index the
// chunk's own actor list.
struct DocOp {
    OpFields fields;
    ColumnOpId id;
    SmallList<ColumnOpId> succ;
};

// One operation of a rebuilt change: a stored op, or a delete known only as a successor.
struct RebuiltOp {
    std::uint64_t counter = 0;
    std::size_t source = 0; // the stored op, or for a delete the first op it deleted
    bool is_delete = false;
    // The ops this one replaced or deleted, gathered by turning the stored successor lists around.
    SmallList<OpId> pred;
    std::string key; // a delete's own copy: the stored op's key moves into its change
};

// One row of the change columns, before its hash is known. `deps` therefore holds row numbers,
// which load_document replaces with hashes as it builds the changes.
struct DocChange {
    std::uint32_t actor = 0;
    std::uint64_t seq = 0;
    std::uint64_t max_op = 0;
    std::int64_t time = 0;
    std::optional<std::string> message;
    std::vector<std::uint64_t> deps;
    base::Bytes extra;
};

// Changes only the type: the actor is still an index into the chunk's list. It must not be used to
// look up ops in a DocumentState, whose table has its own numbering.
OpId key_of(const ColumnOpId& id) { return {id.counter, id.actor}; }

// Reads the change rows in step, one value from each column per row. The loop runs until all row
// columns are used up, so a column that ends early is met by the checks inside rather than cutting
// the table short.
std::expected<std::vector<DocChange>, Error> decode_change_rows(const ColumnSet& columns, std::size_t actor_count,
                                                                Limits& limits)
{
    UintDecoder actor(columns.get(column::change_actor));
    DeltaDecoder seq(columns.get(column::change_seq)), max_op(columns.get(column::change_max_op));
    DeltaDecoder time(columns.get(column::change_time));
    StringDecoder message(columns.get(column::change_message));
    UintDecoder deps_group(columns.get(column::change_deps_group));
    DeltaDecoder deps_index(columns.get(column::change_deps_index));
    ValueDecoder extra(columns.get(column::change_extra_meta), columns.get(column::change_extra_raw));
    std::vector<DocChange> rows;
    while (!(actor.done() && seq.done() && max_op.done() && time.done() && message.done() && deps_group.done() &&
             extra.done())) {
        // Room for the finished Change is charged along with the row, because each row later
        // becomes one.
        if (auto taken = limits.take(sizeof(DocChange) + sizeof(Change)); !taken) {
            return std::unexpected(taken.error());
        }
        DocChange row;
        // An error in one column is passed along the chain, so testing the last result covers all
        // four reads.
        auto a = actor.next();
        auto s = a ? seq.next() : std::unexpected(a.error());
        auto m = s ? max_op.next() : std::unexpected(s.error());
        auto t = m ? time.next() : std::unexpected(m.error());
        if (!t) {
            return std::unexpected(t.error());
        }
        // The actor must be in the chunk's list and the sequence number at least 1. A max op of 0
        // is allowed: a first change without operations has it.
        if (!*a || **a >= actor_count || !*s || **s <= 0 || !*m || **m < 0) {
            return std::unexpected(malformed("change row without actor, sequence number or operation counter"));
        }
        row.actor = static_cast<std::uint32_t>(**a);
        row.seq = static_cast<std::uint64_t>(**s);
        row.max_op = static_cast<std::uint64_t>(**m);
        row.time = t->value_or(0);
        auto text = message.next();
        if (!text) {
            return std::unexpected(text.error());
        }
        row.message = std::move(*text);
        auto count = deps_group.next();
        if (!count) {
            return std::unexpected(count.error());
        }
        // The claimed count is charged before the loop, so a huge one is refused before any
        // dependency is stored. Each costs its row number here and a hash in the finished change.
        if (auto taken = limits.take(count->value_or(0), sizeof(std::uint64_t) + sizeof(ChangeHash)); !taken) {
            return std::unexpected(taken.error());
        }
        for (std::uint64_t i = 0; i < count->value_or(0); ++i) {
            auto index = deps_index.next();
            if (!index) {
                return std::unexpected(index.error());
            }
            if (!*index || **index < 0) {
                return std::unexpected(malformed("missing dependency index"));
            }
            row.deps.push_back(static_cast<std::uint64_t>(**index));
        }
        auto raw = extra.next_raw();
        if (!raw) {
            return std::unexpected(raw.error());
        }
        row.extra.assign(raw->bytes.begin(), raw->bytes.end());
        if (auto taken = limits.take(2, row.extra.size() + (row.message ? row.message->size() : 0)); !taken) {
            return std::unexpected(taken.error());
        }
        rows.push_back(std::move(row));
    }
    // `deps_index` is not part of the loop condition because rows take differing numbers of values
    // from it; leftovers show that the groups and the indexes disagree.
    if (!deps_index.done()) {
        return std::unexpected(malformed("dependency column longer than its groups"));
    }
    return rows;
}

// Tolerant: what this library does not model is passed over, each such op telling so by its fields.
std::expected<std::vector<DocOp>, Error> decode_op_rows(const ColumnSet& columns, std::size_t actor_count,
                                                        Limits& limits, bool tolerant = false)
{
    // The Unsupported code matters: apply_chunks reacts to it by trying to carry the chunk, which
    // calls this function again in tolerant mode.
    if (!tolerant && (!columns.get(column::expand).empty() || !columns.get(column::mark_name).empty())) {
        return std::unexpected(Error{ErrorCode::Unsupported, "marks are not supported"});
    }
    OpColumnReader fields(columns, tolerant);
    UintDecoder id_actor(columns.get(column::id_actor));
    DeltaDecoder id_ctr(columns.get(column::id_ctr));
    UintDecoder succ_group(columns.get(column::succ_group)), succ_actor(columns.get(column::succ_actor));
    DeltaDecoder succ_ctr(columns.get(column::succ_ctr));
    // The stored op, its rebuilt form, the change op it becomes, the entry and the rebuild's index.
    constexpr std::size_t op_memory = sizeof(DocOp) + sizeof(RebuiltOp) + sizeof(ChangeOp) + applied_op_memory + 64;
    std::vector<DocOp> ops;
    // The row count comes from the input, so the reservation is bounded by the number of rows the
    // remaining budget could pay for.
    ops.reserve(count_rows(columns.get(column::id_ctr), limits.left() / op_memory));
    while (!fields.done() || !id_actor.done() || !id_ctr.done() || !succ_group.done()) {
        if (auto taken = limits.take(op_memory); !taken) {
            return std::unexpected(taken.error());
        }
        auto op = fields.next(actor_count, limits);
        if (!op) {
            return std::unexpected(op.error());
        }
        // A delete is known only through the successor lists of other ops, so a row of its own
        // contradicts the format.
        if (op->action == Action::Delete) {
            return std::unexpected(malformed("document chunk holds a delete operation"));
        }
        auto id = read_op_id(id_actor, id_ctr, actor_count);
        if (!id) {
            return std::unexpected(id.error());
        }
        auto succ = read_op_ids(succ_group, succ_actor, succ_ctr, actor_count, limits);
        if (!succ) {
            return std::unexpected(succ.error());
        }
        ops.push_back(DocOp{std::move(*op), *id, std::move(*succ)});
    }
    // The groups must account for every successor, or ids would have been matched to the wrong
    // ops.
    if (!succ_actor.done() || !succ_ctr.done()) {
        return std::unexpected(malformed("successor columns longer than their groups"));
    }
    return ops;
}

// Rebuilds the operations of every change from the stored ops and their successors.
std::expected<std::vector<std::vector<RebuiltOp>>, Error> rebuild_ops(const std::vector<DocOp>& ops,
                                                                      std::size_t actor_count, Limits& limits)
{
    // Maps each op id to its row. A successor found here is a stored op; one that is not found
    // must be a delete.
    OpIdMap<OpId, std::size_t> index;
    index.reserve(ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (!index.emplace(key_of(ops[i].id), i).second) {
            return std::unexpected(malformed("duplicate operation id"));
        }
    }
    std::vector<SmallList<OpId>> preds(ops.size());
    std::unordered_map<OpId, RebuiltOp, OpIdHash> deletes;
    // An op can only replace something under the same key of the same object, so both ends of a
    // successor link must agree on these.
    auto same_place = [&](std::size_t a, std::size_t b) {
        return ops[a].fields.obj.counter == ops[b].fields.obj.counter &&
               ops[a].fields.obj.actor == ops[b].fields.obj.actor && ops[a].fields.key == ops[b].fields.key;
    };
    // Turns successor links around. If op 3 lists 7 and 9 as successors and only 7 has a row, then
    // 7 gets 3 as a predecessor, and 9 becomes a delete in the same place with predecessor 3.
    for (std::size_t i = 0; i < ops.size(); ++i) {
        for (const auto& s : ops[i].succ) {
            // Counters grow along every link, so an op cannot succeed itself and the links cannot
            // form a loop.
            if (s.counter <= ops[i].id.counter) {
                return std::unexpected(malformed("successor precedes its operation"));
            }
            if (const std::size_t* target = index.find(key_of(s))) {
                if (!same_place(i, *target)) {
                    return std::unexpected(malformed("successor in another place"));
                }
                preds[*target].push_back(key_of(ops[i].id));
                continue;
            }
            // Charged once for each delete, on first sight; later ops naming the same delete only
            // add a predecessor to it.
            if (!deletes.contains(key_of(s))) {
                if (auto taken = limits.take(2 * sizeof(RebuiltOp) + sizeof(ChangeOp) + 64 + ops[i].fields.key.size());
                    !taken) {
                    return std::unexpected(taken.error());
                }
            }
            // For a delete already known, try_emplace changes nothing and `source` stays the first
            // op that named it, so every further op is compared with the place of that one.
            auto [del, inserted] = deletes.try_emplace(key_of(s), RebuiltOp{s.counter, i, true, {}, ops[i].fields.key});
            if (!inserted && !same_place(i, del->second.source)) {
                return std::unexpected(malformed("successor in another place"));
            }
            del->second.pred.push_back(key_of(ops[i].id));
        }
    }
    // Ordered by counter through a list of (counter, source) pairs: the rebuilt ops are large to move.
    std::vector<RebuiltOp> delete_list;
    // `ops.size() + position` marks a delete in the order lists: with 10 stored ops, the third
    // delete gets 12, and anything below 10 is a row number.
    delete_list.reserve(deletes.size());
    std::vector<std::vector<std::pair<std::uint64_t, std::size_t>>> order(actor_count);
    // Counted first so that each actor's list is allocated once at its final size.
    std::vector<std::size_t> per_actor(actor_count, 0);
    for (const auto& op : ops) {
        ++per_actor[op.id.actor];
    }
    for (auto& [id, del] : deletes) {
        ++per_actor[id.actor];
    }
    for (std::size_t actor = 0; actor < actor_count; ++actor) {
        order[actor].reserve(per_actor[actor]);
    }
    for (std::size_t i = 0; i < ops.size(); ++i) {
        order[ops[i].id.actor].emplace_back(ops[i].id.counter, i);
    }
    for (auto& [id, del] : deletes) {
        order[id.actor].emplace_back(id.counter, ops.size() + delete_list.size());
        delete_list.push_back(std::move(del));
    }
    std::vector<std::vector<RebuiltOp>> by_actor(actor_count);
    for (std::size_t actor = 0; actor < actor_count; ++actor) {
        auto& list = order[actor];
        // Counters are unique within one actor, since duplicate rows were refused and a delete
        // never shares an id with a row, so sorting the pairs gives one definite order. Lists
        // already in order skip the sort.
        if (!std::is_sorted(list.begin(), list.end())) {
            std::sort(list.begin(), list.end());
        }
        by_actor[actor].reserve(list.size());
        for (auto [counter, source] : list) {
            if (source < ops.size()) {
                // Each predecessor list is moved out once, as a row appears exactly once in the
                // order lists.
                by_actor[actor].push_back(RebuiltOp{counter, source, false, std::move(preds[source]), {}});
            } else {
                by_actor[actor].push_back(std::move(delete_list[source - ops.size()]));
            }
        }
    }
    return by_actor;
}

// Orders the rows so that each comes after its dependencies, taking the lowest row number whenever
// several are ready. For three rows where row 0 depends on row 2, the result is 1, 2, 0.
std::expected<std::vector<std::size_t>, Error> causal_order(const std::vector<DocChange>& rows)
{
    std::vector<std::size_t> waiting(rows.size(), 0);
    std::vector<std::vector<std::size_t>> dependents(rows.size());
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::uint64_t dep : rows[i].deps) {
            if (dep >= rows.size() || dep == i) {
                return std::unexpected(malformed("dependency index out of range"));
            }
            dependents[dep].push_back(i);
            // A dependency listed twice is counted twice here and also entered twice in
            // `dependents`, so the count still comes down to zero.
            ++waiting[i];
        }
        if (waiting[i] == 0) {
            ready.push(i);
        }
    }
    std::vector<std::size_t> order;
    while (!ready.empty()) {
        std::size_t i = ready.top();
        ready.pop();
        order.push_back(i);
        for (std::size_t j : dependents[i]) {
            if (--waiting[j] == 0) {
                ready.push(j);
            }
        }
    }
    // Rows in a cycle, and those that depend on one, never reach zero and are missing from the
    // order.
    if (order.size() != rows.size()) {
        return std::unexpected(malformed("changes depend on each other in a cycle"));
    }
    return order;
}

// What a document chunk holds before its changes: the actors, the heads and the two column sets.
// What follows them is the index of each head among the changes, which a rebuild makes redundant.
struct DocumentHeader {
    std::vector<ActorId> actors;
    Heads heads;
    ColumnSet change_columns;
    ColumnSet op_columns;
};

// Reads everything ahead of the head indexes. The column sets may view `contents`, so those bytes
// must stay alive as long as the header is used.
std::expected<DocumentHeader, Error> read_document_header(base::ByteView contents, Limits& limits)
{
    DocumentHeader header;
    ByteReader reader(contents);
    auto actor_count = reader.uleb();
    if (!actor_count) {
        return std::unexpected(actor_count.error());
    }
    // Each actor takes at least its length byte, so a count above the remaining bytes cannot be
    // true. The upper limit keeps actor numbers within 32 bits, as the ids store them.
    if (*actor_count > reader.remaining() || *actor_count > UINT32_MAX) {
        return std::unexpected(truncated("actor list"));
    }
    std::vector<ActorId>& actors = header.actors;
    for (std::uint64_t i = 0; i < *actor_count; ++i) {
        auto bytes = reader.prefixed();
        if (!bytes) {
            return std::unexpected(bytes.error());
        }
        actors.emplace_back(base::Bytes(bytes->begin(), bytes->end()));
    }
    auto head_count = reader.uleb();
    if (!head_count) {
        return std::unexpected(head_count.error());
    }
    // A head is a hash of 32 bytes. Dividing the remainder, rather than multiplying the count,
    // avoids overflow and bounds the resize below.
    if (*head_count > reader.remaining() / 32) {
        return std::unexpected(truncated("heads"));
    }
    header.heads.resize(*head_count);
    for (auto& head : header.heads) {
        // The check on the head count guarantees these bytes, which is why the result is used
        // without a test.
        auto bytes = reader.bytes(32);
        std::copy(bytes->begin(), bytes->end(), head.begin());
    }
    // The metadata of both sets comes before the data of either, so the two loops cannot be joined
    // into one.
    for (auto* set : {&header.change_columns, &header.op_columns}) {
        if (auto read = set->read_meta(reader); !read) {
            return std::unexpected(read.error());
        }
    }
    for (auto* set : {&header.change_columns, &header.op_columns}) {
        if (auto read = set->read_data(reader, limits); !read) {
            return std::unexpected(read.error());
        }
    }
    return header;
}

} // namespace

// Writes the committed state as one chunk. The history must hold every change the state rests on;
// Document::save therefore does not come here when a chunk is carried.
base::Bytes save_document(const DocumentState& state)
{
    // Only authors: an open or rolled-back transaction may have added the local actor to the table.
    const ActorTable& table = state.ops.actors();
    std::vector<bool> author(table.size(), false);
    for (const auto& change : state.history) {
        author[*table.find(change.actors[0])] = true;
    }
    std::vector<std::uint32_t> sorted;
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        if (author[i]) {
            sorted.push_back(i);
        }
    }
    // Actor numbers in the file follow the order of the actor ids, not the order in which this
    // state first met them.
    std::sort(sorted.begin(), sorted.end(), [&](std::uint32_t a, std::uint32_t b) { return table[a] < table[b]; });
    // The inverse of `sorted`. For table entries c, a, b where only c and b are authors, `sorted`
    // is 2, 0, so the rank of b is 0 and that of c is 1. The slot of a stays 0 and must not be
    // looked up.
    std::vector<std::uint32_t> rank(table.size());
    for (std::uint32_t i = 0; i < sorted.size(); ++i) {
        rank[sorted[i]] = i;
    }

    // The buffer starts with room for the chunk header, so that finish_chunk need not move the
    // contents.
    base::Bytes contents(chunk_header_room);
    write_uleb(contents, sorted.size());
    for (std::uint32_t index : sorted) {
        write_uleb(contents, table[index].bytes().size());
        contents.insert(contents.end(), table[index].bytes().begin(), table[index].bytes().end());
    }
    write_uleb(contents, state.heads.size());
    for (const auto& head : state.heads) {
        contents.insert(contents.end(), head.begin(), head.end());
    }
    // Column data is gathered apart because the metadata of the op columns still has to go into
    // `contents` ahead of the change data.
    base::Bytes change_data, op_data;
    write_columns(encode_change_columns(state, rank), contents, change_data, deflate_threshold);
    write_columns(encode_op_columns(state, rank), contents, op_data, deflate_threshold);
    // 10 bytes is the longest a 64-bit number can be in LEB128, at 7 bits per byte.
    contents.reserve(contents.size() + change_data.size() + op_data.size() + 10 * state.heads.size());
    contents.insert(contents.end(), change_data.begin(), change_data.end());
    contents.insert(contents.end(), op_data.begin(), op_data.end());
    // One history index for each head, in the same order as the hashes above.
    for (const auto& head : state.heads) {
        write_uleb(contents, state.by_hash.at(head));
    }
    return finish_chunk(ChunkType::Document, std::move(contents));
}

// Checks the structure of the whole chunk first and only then hands out changes in causal order.
// An error can still come after changes have been consumed, from the budget, the sink or the
// heads, so the caller must be able to discard or undo them.
std::expected<void, Error> load_document(base::ByteView contents, Limits& limits, const ChangeSink& sink)
{
    auto header = read_document_header(contents, limits);
    if (!header) {
        return std::unexpected(header.error());
    }
    const std::vector<ActorId>& actors = header->actors;
    Heads& stored_heads = header->heads;
    auto rows = decode_change_rows(header->change_columns, actors.size(), limits);
    if (!rows) {
        return std::unexpected(rows.error());
    }
    auto ops = decode_op_rows(header->op_columns, actors.size(), limits);
    if (!ops) {
        return std::unexpected(ops.error());
    }
    auto by_actor = rebuild_ops(*ops, actors.size(), limits);
    if (!by_actor) {
        return std::unexpected(by_actor.error());
    }

    // Each actor's changes in sequence take that actor's ops up to their max op.
    std::vector<std::vector<std::size_t>> changes_of(actors.size());
    for (std::size_t i = 0; i < rows->size(); ++i) {
        changes_of[(*rows)[i].actor].push_back(i);
    }
    // Where each change's ops lie among its author's, checked for every change before any is built.
    struct Span {
        std::size_t first = 0;
        std::size_t next = 0;
        std::uint64_t start_op = 0;
    };
    std::vector<Span> spans(rows->size());
    for (std::size_t actor = 0; actor < actors.size(); ++actor) {
        auto& list = changes_of[actor];
        // Rows of one author may be stored in any order; the sequence number tells which ops
        // belong to which, as the earlier change has the lower counters.
        std::sort(list.begin(), list.end(),
                  [&](std::size_t a, std::size_t b) { return (*rows)[a].seq < (*rows)[b].seq; });
        auto& actor_ops = (*by_actor)[actor];
        std::size_t next = 0;
        std::uint64_t previous_seq = 0;
        for (std::size_t row_index : list) {
            const DocChange& row = (*rows)[row_index];
            // Gaps in the sequence are accepted here, repeats are not. Starting from 0 works
            // because decode_change_rows lets no sequence number below 1 through.
            if (row.seq <= previous_seq) {
                return std::unexpected(malformed("duplicate change sequence number"));
            }
            previous_seq = row.seq;
            std::size_t first = next;
            // With ops 1 to 5 and changes whose max ops are 2 and 5, the first change takes 1 and
            // 2 and the second takes 3, 4 and 5, which starts it at 5 - 3 + 1 = 3. A change
            // without ops gets a start one past its max op.
            while (next < actor_ops.size() && actor_ops[next].counter <= row.max_op) {
                ++next;
            }
            std::uint64_t count = next - first;
            std::uint64_t start_op = row.max_op - count + 1;
            // The subtraction is unsigned and wraps when there are more ops than the max op
            // allows, so `start_op` may be used only after this check.
            if (count > row.max_op || start_op == 0) {
                return std::unexpected(malformed("operation counters do not fit their change"));
            }
            for (std::size_t k = first; k < next; ++k) {
                // A change stores just its first counter and its ops follow one by one. For a max
                // op of 7 with ops 3, 4 and 5, the start comes out as 5 and the first op, 3, is
                // refused.
                if (actor_ops[k].counter != start_op + (k - first)) {
                    return std::unexpected(malformed("operation counters of a change are not contiguous"));
                }
            }
            spans[row_index] = Span{first, next, start_op};
        }
        // Ops left over lie past the author's last change and would otherwise be dropped without
        // notice.
        if (next != actor_ops.size()) {
            return std::unexpected(malformed("operations outside every change"));
        }
    }

    auto order = causal_order(*rows);
    if (!order) {
        return std::unexpected(order.error());
    }
    // Each change is built, hashed and handed on in turn, so that only one change's ops exist
    // apart from the stored ones at any time.
    std::size_t op_count = 0;
    // Includes the rebuilt deletes, which have no row in the chunk.
    for (const auto& list : *by_actor) {
        op_count += list.size();
    }
    sink.reserve(op_count);
    // Indexed by row number, like `is_dep`, although the rows are filled in causal order.
    std::vector<ChangeHash> hashes(rows->size());
    std::vector<bool> is_dep(rows->size(), false);
    std::unordered_map<std::uint32_t, std::uint32_t> local;
    for (std::size_t i : *order) {
        DocChange& row = (*rows)[i];
        const Span& span = spans[i];
        auto& actor_ops = (*by_actor)[row.actor];
        Change change;
        change.start_op = span.start_op;
        change.actors.push_back(actors[row.actor]);
        local.clear();
        local.emplace(row.actor, 0);
        // A change has its own actor list with the author at 0; others are added as they are first
        // named. If the author is 4 in the chunk and the first other actor is 2, then 4 becomes 0
        // and 2 becomes 1.
        auto local_id = [&](const OpId& id) {
            auto [it, inserted] = local.try_emplace(id.actor, static_cast<std::uint32_t>(change.actors.size()));
            if (inserted) {
                change.actors.push_back(actors[id.actor]);
            }
            return ChangeOpId{id.counter, it->second};
        };
        change.ops.reserve(span.next - span.first);
        for (std::size_t k = span.first; k < span.next; ++k) {
            RebuiltOp& rebuilt = actor_ops[k];
            // For a delete this is the first op it deleted, which supplies the object. That op's
            // key may have been moved out already, but its object id stays readable.
            DocOp& source = (*ops)[rebuilt.source];
            ChangeOp op;
            op.obj = source.fields.obj.counter == 0 ? ChangeOpId{} : local_id(key_of(source.fields.obj));
            // Each stored op becomes one change op: its strings move. Deletes took copies.
            if (rebuilt.is_delete) {
                op.key = std::move(rebuilt.key);
                op.action = Action::Delete;
            } else {
                op.key = std::move(source.fields.key);
                op.action = source.fields.action;
                op.value = std::move(source.fields.value);
            }
            for (const auto& pred : rebuilt.pred) {
                op.pred.push_back(local_id(pred));
            }
            change.ops.push_back(std::move(op));
        }
        change.seq = row.seq;
        change.time = row.time;
        change.message = std::move(row.message);
        change.extra = std::move(row.extra);
        // Causal order guarantees that the hash of each dependency has been computed by now.
        for (std::uint64_t dep : row.deps) {
            change.deps.push_back(hashes[dep]);
            is_dep[dep] = true;
        }
        // Must come after all fields are set, since the hash covers them; it also fills in the
        // chunk that is charged next.
        encode_change(change);
        if (auto taken = limits.take(change.chunk.size()); !taken) {
            return std::unexpected(taken.error());
        }
        // Kept before the change is moved away, for the changes that depend on it and for the
        // heads.
        hashes[i] = change.hash;
        if (auto consumed = sink.consume(std::move(change)); !consumed) {
            return consumed;
        }
    }
    // The heads are the changes no other change depends on. Both lists are sorted so that their
    // order in the file does not matter, and a match confirms that the rebuilt hashes are the ones
    // the writer had.
    Heads heads;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        if (!is_dep[i]) {
            heads.push_back(hashes[i]);
        }
    }
    std::sort(heads.begin(), heads.end());
    std::sort(stored_heads.begin(), stored_heads.end());
    if (heads != stored_heads) {
        return std::unexpected(Error{ErrorCode::HeadsMismatch, "Automerge document heads do not match its changes"});
    }
    return {};
}

} // namespace automerge::detail

namespace automerge::detail {

// Reads what can be shown from a chunk outside this library's model and keeps the chunk itself for
// saving. No changes are rebuilt, so the history gains nothing and the hashes are not checked
// against the heads.
std::expected<void, Error> load_carried_document(base::ByteView chunk, base::ByteView contents, Limits& limits,
                                                 DocumentState& state)
{
    auto header = read_document_header(contents, limits);
    if (!header) {
        return std::unexpected(header.error());
    }
    const std::size_t actor_count = header->actors.size();
    auto rows = decode_change_rows(header->change_columns, actor_count, limits);
    if (!rows) {
        return std::unexpected(rows.error());
    }
    auto decoded = decode_op_rows(header->op_columns, actor_count, limits, true);
    if (!decoded) {
        return std::unexpected(decoded.error());
    }
    std::vector<DocOp>& ops = *decoded;

    // Leads from the chunk's actor numbers to those of the state, which interns the actors in its
    // own table.
    std::vector<std::uint32_t> actor_map;
    for (const auto& actor : header->actors) {
        actor_map.push_back(state.ops.actors().intern(actor));
    }
    // The root gets actor 0 whatever the row says, so that it equals the default OpId by which it
    // is looked up.
    auto doc_id = [&](const ColumnOpId& id) { return OpId{id.counter, id.counter == 0 ? 0 : actor_map[id.actor]}; };
    // Increments add to a counter without hiding it.
    std::unordered_set<OpId, OpIdHash> increments;
    for (const auto& op : ops) {
        if (op.fields.action == Action::Increment && !op.fields.unknown_action) {
            increments.insert(doc_id(op.id));
        }
    }
    // An object's ops all count past the op that made it: in counter order every map is known
    // before anything is put into it. Whatever sits in an object that is not a map is carried alone.
    std::vector<std::size_t> order(ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return ops[a].id.counter < ops[b].id.counter; });
    // Only the root is known as a map at first; each MakeMap adds itself when its turn comes.
    std::unordered_set<OpId, OpIdHash> maps{OpId{}};
    for (std::size_t i : order) {
        DocOp& op = ops[i];
        const OpId obj = doc_id(op.fields.obj);
        // Skips ops in objects that are not known maps, ops placed by position and actions that
        // were not recognised. They remain in the carried bytes.
        if (!maps.contains(obj) || op.fields.position_key || op.fields.unknown_action) {
            continue;
        }
        MapEntry entry;
        entry.id = doc_id(op.id);
        switch (op.fields.action) {
        case Action::MakeMap:
            entry.is_object = true;
            maps.insert(entry.id);
            break;
        case Action::MakeList:
        case Action::MakeText:
        case Action::MakeTable:
            // The object shows up with its type, but it is not added to `maps`, so everything
            // inside it is passed over.
            entry.is_object = true;
            entry.type = op.fields.action == Action::MakeList   ? ObjType::List
                         : op.fields.action == Action::MakeText ? ObjType::Text
                                                                : ObjType::Table;
            break;
        case Action::Put:
            entry.unread = op.fields.unread_value;
            entry.value = std::move(op.fields.value);
            break;
        default: continue; // increments, marks: the entries they belong to are carried
        }
        // Any successor other than an increment hides the entry. A counter with only increment 6
        // after it stays visible; with 6 and a put 9, it is hidden and records 9 alone.
        bool visible = true;
        for (const auto& s : op.succ) {
            OpId successor = doc_id(s);
            if (!increments.contains(successor)) {
                visible = false;
                entry.succ.push_back(successor);
            }
        }
        if (auto inserted = state.ops.insert_read(obj, std::move(op.fields.key), std::move(entry), visible);
            !inserted) {
            return inserted;
        }
    }

    // Without rebuilt changes, the progress of each author comes from the rows. The maximum is
    // taken because an author has several rows in no fixed order.
    for (const auto& row : *rows) {
        ActorProgress& progress = state.progress[header->actors[row.actor]];
        progress.seq = std::max(progress.seq, row.seq);
        progress.max_op = std::max(progress.max_op, row.max_op);
        state.max_op = std::max(state.max_op, row.max_op);
    }
    // Runs over all rows, those passed over included, so the state's highest counter also covers
    // ids that exist only in the carried bytes.
    for (const auto& op : ops) {
        state.max_op = std::max(state.max_op, op.id.counter);
    }
    std::sort(header->heads.begin(), header->heads.end());
    // The heads are copied here and moved on the next line, so the two statements must keep this
    // order.
    state.heads = header->heads;
    state.carried = CarriedChunk{base::Bytes(chunk.begin(), chunk.end()), std::move(header->heads)};
    return {};
}

} // namespace automerge::detail
