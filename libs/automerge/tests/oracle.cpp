/*
 * Runs one editing script through both this library and the reference library under node, and
 * writes scripts and documents as JSON. scenario_json turns a list of steps into a request,
 * run_oracle hands a request to oracle.mjs in a child process and splits the answer into a map,
 * and play applies the same steps to Document objects. dump writes a document with its heads,
 * winning values and conflicts. scenario_json and play must read a step the same way, or the two
 * sides build different documents. Call oracle_unavailable first, since run_oracle does not check
 * that node or the library is present.
 */
#include "oracle.hpp"

#include "automerge/transaction.hpp"

#include "base/hex.hpp"

#include <fmt/format.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace automerge::testing {

namespace {

const std::filesystem::path oracle_dir = AMBRO_AUTOMERGE_ORACLE;

// Gives the fields without braces; callers add them. Integers are written as quoted text because a
// JavaScript number is a double and loses digits above 2^53.
std::string value_fields(const ScalarValue& value)
{
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Null>) {
                return R"("type":"null")";
            } else if constexpr (std::is_same_v<V, bool>) {
                return fmt::format(R"("type":"bool","value":"{}")", v ? "true" : "false");
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                return fmt::format(R"("type":"int","value":"{}")", v);
            } else if constexpr (std::is_same_v<V, Uint>) {
                return fmt::format(R"("type":"uint","value":"{}")", v.value);
            } else if constexpr (std::is_same_v<V, double>) {
                // A double travels as its eight bytes in hex, lowest first, so negative zero and
                // the last digits survive without decimal rounding: 1.0 is 0x3ff0000000000000 and
                // becomes 000000000000f03f.
                auto bits = std::bit_cast<std::uint64_t>(v);
                base::Bytes le;
                for (int i = 0; i < 8; ++i) {
                    le.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
                }
                return fmt::format(R"("type":"f64","value":"{}")", base::to_hex(le));
            } else if constexpr (std::is_same_v<V, std::string>) {
                return fmt::format(R"("type":"str","value":{})", json_string(v));
            } else if constexpr (std::is_same_v<V, base::Bytes>) {
                return fmt::format(R"("type":"bytes","value":"{}")", base::to_hex(v));
            } else {
                // Types not named above land here, so a new ScalarValue alternative without a
                // millis member stops the build.
                return fmt::format(R"("type":"timestamp","value":"{}")", v.millis);
            }
        },
        value);
}

// Declared ahead because dump_map and dump_value call each other, once per level of nesting.
std::string dump_value(const Document& document, const Value& value);

// Writes each key as [key, winner, [all values]], so conflicts stay visible. "k" = 1 gives
// [["k",{"type":"int","value":"1"},[{"type":"int","value":"1"}]]]. The object must be readable as
// a map, since results are dereferenced without a check.
std::string dump_map(const Document& document, const ObjId& obj)
{
    std::string out = "[";
    auto keys = document.keys(obj);
    for (const auto& key : *keys) {
        auto all = *document.get_all(obj, key);
        std::string values;
        for (const auto& v : all) {
            values += (values.empty() ? "" : ",") + dump_value(document, v);
        }
        // The opening bracket is already in the output, so a length above 1 means an earlier entry
        // needs a comma.
        out += fmt::format("{}[{},{},[{}]]", out.size() > 1 ? "," : "", json_string(key),
                           dump_value(document, **document.get(obj, key)), values);
    }
    return out + "]";
}

std::string dump_value(const Document& document, const Value& value)
{
    if (const auto* object = std::get_if<ObjectRef>(&value)) {
        return fmt::format(R"({{"type":"map","entries":{}}})", dump_map(document, object->id));
    }
    return "{" + value_fields(std::get<ScalarValue>(value)) + "}";
}

// Deleting "k" under "a" gives {"path":["a"],"key":"k","delete":true}.
std::string edit_json(const Edit& edit)
{
    std::string path;
    for (const auto& key : edit.path) {
        path += (path.empty() ? "" : ",") + json_string(key);
    }
    std::string tail;
    switch (edit.kind) {
    case Edit::Kind::Put: tail = R"("put":)" + value_json(edit.value); break;
    case Edit::Kind::Map: tail = R"("map":true)"; break;
    case Edit::Kind::Delete: tail = R"("delete":true)"; break;
    }
    return fmt::format(R"({{"path":[{}],"key":{},{}}})", path, json_string(edit.key), tail);
}

// Follows the winning value at each key, so the whole path must exist and consist of objects; a
// scalar makes std::get throw. An empty path gives the root.
ObjId walk(const Document& document, const std::vector<std::string>& path)
{
    ObjId obj = ObjId::root();
    for (const auto& key : path) {
        obj = std::get<ObjectRef>(**document.get(obj, key)).id;
    }
    return obj;
}

} // namespace

// Returns the reason the oracle cannot run, or an empty string when it can.
std::string oracle_unavailable()
{
    std::string node = AMBRO_NODE;
    // CMake's find_program leaves a value ending in NOTFOUND when it finds nothing.
    if (node.empty() || node.ends_with("NOTFOUND")) {
        return "node is not installed";
    }
    if (!std::filesystem::exists(oracle_dir / "node_modules" / "@automerge" / "automerge")) {
        return "the reference library is not installed (npm ci in tools/oracles/automerge)";
    }
    return {};
}

std::map<std::string, std::string> run_oracle(const std::string& request)
{
    // The process id keeps parallel test processes apart. Within one process the name repeats, so
    // calls must not overlap.
    auto input = std::filesystem::temp_directory_path() / fmt::format("automerge-oracle-{}.json", getpid());
    // The temporary stream closes at the end of this statement, which writes the request out
    // before the shell opens the file.
    std::ofstream(input) << request;
    std::string command =
        fmt::format("cd '{}' && '{}' oracle.mjs < '{}'", oracle_dir.string(), AMBRO_NODE, input.string());
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        throw std::runtime_error("cannot start node");
    }
    std::string output;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    pclose(pipe);
    std::filesystem::remove(input);
    std::map<std::string, std::string> result;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("error ")) {
            result["error"] = line.substr(6);
            continue;
        }
        // The key is the first two words and the value is the rest, spaces included: "p q r s"
        // gives "p q" and "r s". Lines with fewer than two spaces are dropped, and a repeated key
        // keeps its last value.
        auto first = line.find(' ');
        auto second = line.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        result[line.substr(0, second)] = line.substr(second + 1);
    }
    return result;
}

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // JSON forbids raw control characters. The cast matters where char is signed: a UTF-8
            // byte such as 0xc3 would be negative, compare below 0x20 and be escaped instead of
            // passed through.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string value_json(const ScalarValue& value) { return "{" + value_fields(value) + "}"; }

std::string dump(const Document& document)
{
    std::string heads;
    for (const auto& head : document.heads()) {
        heads += (heads.empty() ? "\"" : ",\"") + base::to_hex(head) + "\"";
    }
    return fmt::format(R"({{"heads":[{}],"root":{}}})", heads, dump_map(document, ObjId::root()));
}

std::string scenario_json(const std::vector<Step>& steps)
{
    std::string out;
    for (const auto& step : steps) {
        std::string fields;
        // actor_or_from holds the new actor for init and fork, but the source document's name for
        // merge.
        switch (step.op) {
        case Step::Op::Init: fields = fmt::format(R"("op":"init","actor":"{}")", step.actor_or_from); break;
        case Step::Op::Fork:
            fields = fmt::format(R"("op":"fork","actor":"{}","from":{})", step.actor_or_from, json_string(step.from));
            break;
        case Step::Op::Merge: fields = fmt::format(R"("op":"merge","from":{})", json_string(step.actor_or_from)); break;
        case Step::Op::Change: {
            std::string edits;
            for (const auto& edit : step.edits) {
                edits += (edits.empty() ? "" : ",") + edit_json(edit);
            }
            // The zero time matches the zero that play passes to commit. The time is part of the
            // hashed change, so different values would give different heads.
            fields = fmt::format(R"("op":"change","time":0,"edits":[{}])", edits);
            if (step.message) {
                fields += R"(,"message":)" + json_string(*step.message);
            }
            break;
        }
        }
        out += fmt::format("{}{{{},\"doc\":{}}}", out.empty() ? "" : ",", fields, json_string(step.doc));
    }
    return fmt::format(R"({{"cmd":"build","steps":[{}]}})", out);
}

// Throws when a merge or an edit fails, and at() throws for a document name no earlier step
// created. Init and fork replace a document that already has the name.
Played play(const std::vector<Step>& steps)
{
    Played played;
    for (const auto& step : steps) {
        switch (step.op) {
        case Step::Op::Init:
            played.docs.insert_or_assign(step.doc, Document(*ActorId::from_hex(step.actor_or_from)));
            break;
        case Step::Op::Fork:
            played.docs.insert_or_assign(step.doc,
                                         played.docs.at(step.from).fork(*ActorId::from_hex(step.actor_or_from)));
            break;
        case Step::Op::Merge:
            if (!played.docs.at(step.doc).merge(played.docs.at(step.actor_or_from))) {
                throw std::runtime_error("merge failed");
            }
            break;
        case Step::Op::Change: {
            Document& document = played.docs.at(step.doc);
            auto tx = document.transaction();
            for (const auto& edit : step.edits) {
                // The path is looked up again for each edit, in the document and not the
                // transaction. A path into a map made earlier in the same step relies on the
                // document already showing that map.
                ObjId obj = walk(document, edit.path);
                bool ok = edit.kind == Edit::Kind::Put   ? tx.put(obj, edit.key, edit.value).has_value()
                          : edit.kind == Edit::Kind::Map ? tx.put_object(obj, edit.key, ObjType::Map).has_value()
                                                         : tx.delete_key(obj, edit.key).has_value();
                if (!ok) {
                    throw std::runtime_error("edit failed");
                }
            }
            // A commit with nothing to record gives no hash, and the document's earlier entry
            // stays.
            if (auto hash = tx.commit({step.message, 0}).value()) {
                played.last_change[step.doc] = *hash;
            }
            break;
        }
        }
    }
    return played;
}

std::string hex(base::ByteView bytes) { return base::to_hex(bytes); }

// Malformed hex gives empty bytes, the same result as empty input.
base::Bytes unhex(std::string_view text) { return base::from_hex(text).value_or(base::Bytes{}); }

} // namespace automerge::testing
