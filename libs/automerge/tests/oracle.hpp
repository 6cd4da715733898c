#pragma once

#include "automerge/document.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace automerge::testing {

// Empty when the reference library can be run; otherwise why not.
std::string oracle_unavailable();

// Runs the oracle script with a JSON request; returns its "<doc> <field>" lines keyed by the first
// two words ("error" maps the whole rest of the line under "error").
std::map<std::string, std::string> run_oracle(const std::string& request);

std::string json_string(std::string_view text);
std::string value_json(const ScalarValue& value);
// The document as the oracle script dumps it: heads, then every map's keys with winner and conflicts.
std::string dump(const Document& document);

// One step of a scenario that both this library and the oracle play.
struct Edit {
    enum class Kind { Put, Map, Delete };
    std::vector<std::string> path;
    std::string key;
    Kind kind = Kind::Put;
    ScalarValue value;
};

struct Step {
    enum class Op { Init, Fork, Change, Merge };
    Op op = Op::Init;
    std::string doc;
    std::string actor_or_from; // actor hex for Init and Fork, the other document for Merge
    std::string from;          // source document of a Fork
    std::vector<Edit> edits;
    std::optional<std::string> message;
};

std::string scenario_json(const std::vector<Step>& steps);

struct Played {
    std::map<std::string, Document> docs;
    std::map<std::string, ChangeHash> last_change;
};
Played play(const std::vector<Step>& steps);

std::string hex(base::ByteView bytes);
base::Bytes unhex(std::string_view text);

} // namespace automerge::testing
