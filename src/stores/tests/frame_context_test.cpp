/*
 * Runs a small widget against an automerge document that is handed to it from outside. A sync
 * reads the document into the model through the frame context, and an event writes to the same
 * document through the dispatch context without touching the model, so a change shows only after
 * the next sync. The second test sends operations through a flex container and checks that its
 * child is asked only when a kind is declared, and that the child's refusal comes back to the
 * caller.
 */
#include "actions/action_contracts.hpp"
#include "library/app_id.hpp"
#include "library/model.hpp"
#include "stores/library_document.hpp"

#include "automerge/document.hpp"
#include "kesto_actions/action_host.hpp"
#include "kesto_ui/widgets/flex.hpp"
#include "kesto_ui/widgets/layout_functions.hpp"

#include <gtest/gtest.h>
#include <layout/tree.hpp>

namespace ambro {
namespace {

kesto_actions::ActionHost make_library_host()
{
    // Registration has to come before the move: contracts added to this local registry afterwards
    // would not reach the host.
    kesto_actions::ActionRegistry registry;
    register_action_contracts(registry);
    return kesto_actions::ActionHost(std::move(registry));
}

// Re-reads the document on every sync and likes a video on every key press, as the
// application root does through the contexts the launcher hands it.
class LibraryWidget final : public kesto_ui::widget::Widget {
public:
    AmbroModel model;
    kesto_actions::ActionHost host = make_library_host();

    std::string_view type_name() const override { return "ambro::tests::LibraryWidget"; }
    std::string_view name() const override { return "LibraryWidget"; }
    void sync(kesto_ui::widget::FrameContext& frame) override
    {
        // A frame may carry no library; the model then keeps what the previous sync left in it.
        if (frame.library) hydrate_from_library_document(model.library, model.fetched, *frame.library);
    }
    layout::NodeId build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext&,
                                kesto_ui::widget::NodeRegistry&) override
    {
        return kesto_ui::widget::new_leaf_node(tree, {});
    }
    void apply_layout(const layout::Tree&, layout::NodeId, double, double) override {}
    void draw(kesto_ui::Scene&, const kesto_ui::Affine&, kesto_ui::text_render::TextRenderer&, const kesto_ui::Theme&,
              kesto_ui::widget::DrawContext&) override
    {
    }
    void handle_event(kesto_ui::widget::EventContext& event, layout::NodeId) override
    {
        // Without a dispatch context there is no document to write to, so the event stays
        // unhandled.
        if (!event.dispatch) return;
        AmbroAction like{action::SetVideoLiked{"v2", true}};
        auto context = action_label(app_id, own_actor, like);
        // The event counts as handled only if the dispatch gave a value. The test sees this
        // through its own bool, which the event context refers to.
        event.handled = host.dispatch_with_context(event.dispatch->library, context, encode_action(like)).has_value();
    }
    kesto_ui::Rect bounds() const override { return {}; }
};

TEST(FrameContextTest, SyncReadsTheSharedDocumentAndEventsDispatchIntoIt)
{
    automerge::Document library;
    // A host separate from the widget's writes the first like, so what the widget reads at its
    // first sync can only have come through the document.
    auto writer = make_library_host();
    AmbroAction like_v1{action::SetVideoLiked{"v1", true}};
    ASSERT_TRUE(
        writer.dispatch_with_context(library, action_label(app_id, own_actor, like_v1), encode_action(like_v1)));

    LibraryWidget root;
    // Both videos are known to the model but only v1 is liked in the document, so the first sync
    // must give exactly v1.
    for (const char* id : {"v1", "v2"}) {
        Video video;
        video.id = id;
        root.model.fetched.videos.push_back(video);
    }
    kesto_ui::widget::FrameContext frame{.frame = 0, .library = &library};
    root.sync(frame);
    EXPECT_EQ(root.model.library.likes, std::vector<std::string>{"v1"});

    layout::Tree tree;
    bool handled = false;
    std::optional<layout::NodeId> focus;
    kesto_ui::InputEvent key = kesto_ui::KeyInput{kesto_ui::NamedKey::Enter};
    kesto_ui::widget::DispatchContext dispatch{library, {}};
    kesto_ui::widget::EventContext event{key, {}, handled, focus, 1.0, tree, &dispatch};
    // The heads identify the document's latest changes. Comparing them shows that the event really
    // committed one, not just that the widget reported success.
    auto heads_before = library.heads();
    root.handle_event(event, {});
    EXPECT_TRUE(handled);
    EXPECT_NE(library.heads(), heads_before);

    root.sync(frame);
    EXPECT_TRUE(root.model.library.is_liked("v1"));
    EXPECT_TRUE(root.model.library.is_liked("v2"));
}

TEST(FrameContextTest, ContainersOfferOperationsToChildrenOnlyWithADeclaredKind)
{
    class Handler final : public kesto_ui::widget::Widget {
    public:
        std::string_view type_name() const override { return "t::Handler"; }
        std::string_view name() const override { return "Handler"; }
        layout::NodeId build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext&,
                                    kesto_ui::widget::NodeRegistry&) override
        {
            return kesto_ui::widget::new_leaf_node(tree, {});
        }
        void apply_layout(const layout::Tree&, layout::NodeId, double, double) override {}
        void draw(kesto_ui::Scene&, const kesto_ui::Affine&, kesto_ui::text_render::TextRenderer&,
                  const kesto_ui::Theme&, kesto_ui::widget::DrawContext&) override
        {
        }
        kesto_ui::Rect bounds() const override { return {}; }
        kesto_ui::widget::OperationResult perform_operation(kesto_ui::widget::OperationKind kind,
                                                            const kesto_ui::widget::OperationInvocation&) override
        {
            // Reading the kind requires one to be present. That holds here because the container
            // does not pass on a call without a kind.
            if (*kind == 3) return std::unexpected(std::string("refused"));
            return kesto_ui::widget::OperationOutcome::Handled;
        }
    };
    auto column = kesto_ui::widget::flex::Flex::column().with_child(Handler{});
    kesto_ui::widget::OperationInvocation invocation{"ambro.operation", "\"ToggleSidebar\""};
    using kesto_ui::widget::OperationOutcome;
    // The child would accept this call, so NotHandled shows that the container stopped it. Kind 2
    // then reaches the child, and kind 3 brings its error text back unchanged.
    EXPECT_EQ(column.dispatch_operation(std::nullopt, invocation), OperationOutcome::NotHandled);
    EXPECT_EQ(column.dispatch_operation(2, invocation), OperationOutcome::Handled);
    EXPECT_EQ(column.dispatch_operation(3, invocation).error(), "refused");
}

} // namespace
} // namespace ambro
