#pragma once

#include "automerge/change_hash.hpp"
#include "automerge/error.hpp"
#include "automerge/value.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace automerge {

class Document;

namespace detail {
struct DocumentState;
struct PendingChange;
} // namespace detail

struct CommitOptions {
    std::optional<std::string> message;
    // Seconds since the Unix epoch, as the reference library records it; now when absent.
    std::optional<std::int64_t> time;
};

// Changes to one document; not committed when destroyed means rolled back. Once the document is
// destroyed or assigned another one, every call is refused as closed.
class Transaction {
public:
    explicit Transaction(Document& document);
    Transaction(Transaction&&) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // Keys and string values must be UTF-8.
    std::expected<void, Error> put(const ObjId& obj, std::string_view key, ScalarValue value);
    std::expected<ObjId, Error> put_object(const ObjId& obj, std::string_view key, ObjType type);
    std::expected<void, Error> delete_key(const ObjId& obj, std::string_view key);

    std::expected<std::optional<Value>, Error> get(const ObjId& obj, std::string_view key) const;
    std::expected<std::vector<Value>, Error> get_all(const ObjId& obj, std::string_view key) const;
    std::expected<std::vector<std::string>, Error> keys(const ObjId& obj) const;
    std::expected<std::size_t, Error> length(const ObjId& obj) const;
    std::expected<ObjType, Error> object_type(const ObjId& obj) const;

    std::size_t pending_ops() const;
    // Makes one change of the pending operations; none pending makes no change and gives no hash.
    // A message that is not UTF-8 is refused and leaves the transaction open.
    std::expected<std::optional<ChangeHash>, Error> commit(const CommitOptions& options = {});
    void rollback();

private:
    std::expected<std::shared_ptr<detail::DocumentState>, Error> document() const;
    // The document, while this transaction is still open.
    std::expected<std::shared_ptr<detail::DocumentState>, Error> open() const;
    // The same, for a write: a document read in part takes none.
    std::expected<std::shared_ptr<detail::DocumentState>, Error> writable() const;

    std::weak_ptr<detail::DocumentState> state_;
    std::unique_ptr<detail::PendingChange> pending_;
};

} // namespace automerge
