/*
 * Checks that a dispatch either commits its change or leaves the document untouched. The payload
 * steers the outcome: host() registers one contract whose decoder refuses empty text and whose
 * action refuses text starting with "fail". The tests then compare the document's heads and the
 * text that root_text reads back.
 */
#include "kesto_actions/action_host.hpp"

#include "automerge/document.hpp"
#include "automerge/transaction.hpp"
#include "kesto_runtime/log.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Puts "key" = the payload text at the root, then fails when the payload says so: the first
// write must be rolled back with the rest.
class PutThenMaybeFail final : public kesto_actions::DocumentAction {
public:
    explicit PutThenMaybeFail(std::string text) : text_(std::move(text)) {}
    std::string fmt() const override { return "PutThenMaybeFail"; }
    std::expected<void, kesto_actions::ActionError> apply(automerge::Transaction& transaction) const override
    {
        if (auto put = transaction.put(automerge::ObjId::root(), "key", text_); !put)
            return std::unexpected(kesto_actions::ActionError::document(put.error().message));
        if (text_.starts_with("fail")) return std::unexpected(kesto_actions::ActionError::refused("asked to fail"));
        return {};
    }
    bool is_collaborative() const override { return true; }

private:
    std::string text_;
};

// Builds a fresh host for each dispatch, so two dispatches share nothing but the document they are
// given.
kesto_actions::ActionHost host()
{
    kesto_actions::ActionRegistry registry;
    registry.register_contract(
        "test.put",
        [](std::string_view json)
            -> std::expected<std::unique_ptr<kesto_actions::DocumentAction>, kesto_actions::ActionError> {
            // Fails before any action exists, so this error arises without a transaction being
            // touched by the action.
            if (json.empty())
                return std::unexpected(kesto_actions::ActionError{kesto_actions::ActionError::Kind::Decode, "empty"});
            return std::make_unique<PutThenMaybeFail>(std::string(json));
        });
    return kesto_actions::ActionHost(std::move(registry));
}

// A failed read, an absent key and a value that is not a string all give nullopt, so comparing
// with an expected text fails for each of them.
std::optional<std::string> root_text(const automerge::Document& document)
{
    auto value = document.get(automerge::ObjId::root(), "key");
    if (!value || !*value) return std::nullopt;
    const auto* scalar = std::get_if<automerge::ScalarValue>(&**value);
    const auto* text = scalar ? std::get_if<std::string>(scalar) : nullptr;
    return text ? std::optional(*text) : std::nullopt;
}

const kesto_actions::ActionContext context{"org.example.test", "tester", "Put"};

} // namespace

TEST(ActionHost, AppliesAndCommitsOneChange)
{
    automerge::Document document;
    auto report = host().dispatch_with_context(document, context, {"test.put", "hello"});
    ASSERT_TRUE(report) << report.error().text();
    // A new document has no changes yet, hence no heads before the first dispatch.
    EXPECT_TRUE(report->heads_before.empty());
    EXPECT_EQ(report->heads_after, document.heads());
    EXPECT_TRUE(report->collaborative);
    EXPECT_EQ(root_text(document), "hello");
}

TEST(ActionHost, FailuresLeaveTheDocumentAsBeforeAndLogWithoutPayload)
{
    struct Case {
        kesto_actions::EncodedAction action;
        kesto_actions::ActionError::Kind kind;
        // A valid label by default; only the last case replaces it.
        std::string label = "Put";
    };
    // The cases fail at different stages: after the write inside apply, while decoding, at the
    // contract lookup, and on the commit message once apply has succeeded.
    const Case cases[] = {
        {{"test.put", "fail-secret-payload"}, kesto_actions::ActionError::Kind::Refused},
        {{"test.put", ""}, kesto_actions::ActionError::Kind::Decode},
        {{"other.contract", "secret-payload"}, kesto_actions::ActionError::Kind::UnknownContract},
        // The document refuses a commit message that is not UTF-8.
        {{"test.put", "secret-payload"}, kesto_actions::ActionError::Kind::Document, "Put \xff"},
    };
    for (const auto& item : cases) {
        automerge::Document document;
        // Gives every case an earlier commit, so there are heads and a value that a failed
        // dispatch could disturb.
        ASSERT_TRUE(host().dispatch_with_context(document, context, {"test.put", "before"}));
        const auto heads = document.heads();
        // Starts after the set-up dispatch, so the records examined belong to the failing one.
        kesto_runtime::log::Capture capture;

        kesto_actions::ActionContext labelled = context;
        labelled.label = item.label;
        auto result = host().dispatch_with_context(document, labelled, item.action);

        // Must stop the test here, since reading error() from a successful result is undefined.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, item.kind);
        // Equal heads show that no change was committed; the value shows that no uncommitted write
        // is still visible.
        EXPECT_EQ(document.heads(), heads);
        EXPECT_EQ(root_text(document), "before");
        // A round trip through the saved bytes shows that the rolled-back write did not reach the
        // stored form either.
        auto loaded = automerge::Document::load(document.save());
        ASSERT_TRUE(loaded) << loaded.error().message;
        EXPECT_EQ(root_text(*loaded), "before");
        EXPECT_TRUE(capture.contains(kesto_runtime::log::Level::Warn, "action dispatch failed"));
        // Every payload here except the empty one contains "secret", so this search finds a
        // payload copied into a field value.
        for (const auto& record : capture.records())
            for (const auto& field : record.fields) EXPECT_EQ(field.value.find("secret"), std::string::npos);
    }
}
