#pragma once

#include "automerge/actor_id.hpp"

#include "base/bytes.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace automerge {

struct Null {
    bool operator==(const Null&) const = default;
};
struct Uint {
    std::uint64_t value = 0;
    bool operator==(const Uint&) const = default;
};
struct Timestamp {
    std::int64_t millis = 0;
    bool operator==(const Timestamp&) const = default;
};

// Signed integers are `std::int64_t`; text is valid UTF-8.
using ScalarValue = std::variant<Null, bool, std::int64_t, Uint, double, std::string, base::Bytes, Timestamp>;

// Only maps are read and written; lists, text and tables written by others are carried as they are.
enum class ObjType { Map, List, Text, Table };

// The root map, or the map created by the operation (counter, actor).
class ObjId {
public:
    ObjId() = default;
    ObjId(std::uint64_t counter, ActorId actor) : counter_(counter), actor_(std::move(actor)) {}

    static ObjId root() { return {}; }
    bool is_root() const { return counter_ == 0; }
    std::uint64_t counter() const { return counter_; }
    const ActorId& actor() const { return actor_; }
    // "_root", or "{counter}@{actor hex}" as the reference library prints object ids.
    std::string to_string() const;

    bool operator==(const ObjId&) const = default;

private:
    std::uint64_t counter_ = 0;
    ActorId actor_;
};

struct ObjectRef {
    ObjType type = ObjType::Map;
    ObjId id;
    bool operator==(const ObjectRef&) const = default;
};

using Value = std::variant<ScalarValue, ObjectRef>;

} // namespace automerge
