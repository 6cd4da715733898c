/*
 * Carries out one encoded action on a document: the contract key selects a decoder, the decoder
 * turns the JSON into an action, and that action runs inside a transaction that is committed or
 * rolled back. The inner function does this work and returns at the first error; the public method
 * wraps it to log failures and passes the result on unchanged. Lookup and decoding come before the
 * transaction opens, so their errors need no rollback.
 */
#include "kesto_actions/action_host.hpp"

#include "automerge/document.hpp"
#include "automerge/transaction.hpp"
#include "kesto_runtime/log.hpp"

#include <fmt/format.h>

#include <string>

namespace kesto_actions {
namespace {

const kesto_runtime::log::Logger& logger()
{
    // Built on the first call and shared by later ones.
    static const kesto_runtime::log::Logger instance("kesto_actions");
    return instance;
}

std::expected<DispatchReport, ActionError> dispatch(automerge::Document& document, const ActionContext& context,
                                                    const EncodedAction& encoded, const ActionRegistry& registry)
{
    const ActionDecoder* decoder = registry.find(encoded.contract);
    if (decoder == nullptr) return std::unexpected(ActionError{ActionError::Kind::UnknownContract, encoded.contract});
    auto action = (*decoder)(encoded.json);
    if (!action) return std::unexpected(action.error());
    // A decoder can report success and still hand back a null pointer; this check keeps the
    // dereferences below valid.
    if (!*action) return std::unexpected(ActionError{ActionError::Kind::Decode, "decoder returned no action"});

    // The heads are read before the transaction opens, and `heads_after` stays empty until the
    // commit has succeeded.
    DispatchReport report{document.heads(), {}, (*action)->is_collaborative()};
    automerge::Transaction transaction = document.transaction();
    auto applied = (*action)->apply(transaction);
    if (!applied) {
        transaction.rollback();
        return std::unexpected(applied.error());
    }
    auto committed = transaction.commit(automerge::CommitOptions{.message = context.label, .time = std::nullopt});
    if (!committed) {
        // A refused commit leaves the transaction open; its operations must not stay applied.
        transaction.rollback();
        return std::unexpected(ActionError::document(committed.error().message));
    }
    report.heads_after = document.heads();
    return report;
}

} // namespace

std::expected<DispatchReport, ActionError> ActionHost::dispatch_with_context(automerge::Document& document,
                                                                             const ActionContext& context,
                                                                             const EncodedAction& action) const
{
    namespace log = kesto_runtime::log;
    auto result = dispatch(document, context, action, registry_);
    if (!result) {
        // Error messages may quote the payload (a decode error names the value it refused), so
        // the log says what failed and where, never with what.
        const ActionError& error = result.error();
        std::string position;
        // An error without a position leaves the string empty, and the field is logged either way.
        if (error.position) position = fmt::format("line {} column {}", error.position->line, error.position->column);
        logger().warn("action dispatch failed",
                      {log::field("kind", error.kind_name()), log::field("contract", action.contract),
                       log::field("path", error.path), log::field("position", position)});
    }
    return result;
}

} // namespace kesto_actions
