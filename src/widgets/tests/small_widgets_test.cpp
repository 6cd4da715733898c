/*
 * Tests the small leaf widgets and their helpers by laying them out, drawing them into a scene and
 * reading back bounds and paint operations. Frame carries theme, text renderer, tree and last node
 * from lay_out to draw, so a test that draws must lay out first, and each new layout replaces the
 * tree. Picture widgets are tested against a store whose fetch function counts its calls; there
 * sync does the asking, and the store is waited for before the result is read. The switch is
 * driven with input events, and its effects are read from the queue of pending invocations.
 */
#include "widgets/channel_avatar.hpp"
#include "widgets/controls.hpp"
#include "widgets/image_box.hpp"
#include "widgets/large_video_meta.hpp"
#include "widgets/placeholder_art.hpp"
#include "widgets/thumbnail.hpp"

#include <kesto_ui/paint/scene.hpp>
#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/text/text_render.hpp>
#include <kesto_ui/widgets/layout_functions.hpp>
#include <test_support/picture_bytes.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace ambro::widgets {
namespace {

using kesto_ui::Rect;

// Lays a leaf out as the first child of a column of the given size at (10, 20).
struct Frame {
    kesto_ui::Theme theme = kesto_ui::Theme::dark();
    kesto_ui::text_render::TextRenderer text;
    layout::Tree tree;
    kesto_ui::widget::NodeRegistry registry;
    // Belongs to the leaf laid out last; events and repeated placements pass it back in.
    layout::NodeId node{};

    void lay_out(kesto_ui::widget::Widget& leaf, float width, float height)
    {
        tree.clear();
        registry.clear();
        kesto_ui::widget::LayoutContext context{theme, text};
        node = leaf.build_layout(tree, context, registry);
        layout::Style column;
        column.direction = layout::FlexDirection::Column;
        // Leaves a narrow leaf at its own width; the 36 wide avatar is not stretched over a 200
        // wide column.
        column.align_items = layout::Align::Start;
        column.width = layout::Dimension::points(width);
        column.height = layout::Dimension::points(height);
        std::vector<layout::NodeId> children{node};
        auto parent = tree.new_node(column, children);
        // A failed assertion returns from lay_out alone; the calling test runs on.
        ASSERT_TRUE(parent.has_value());
        ASSERT_TRUE(
            tree.compute(*parent, {layout::AvailableSpace::definite(width), layout::AvailableSpace::definite(height)}));
        leaf.apply_layout(tree, node, 10, 20);
    }

    kesto_ui::Scene draw(kesto_ui::widget::Widget& leaf)
    {
        kesto_ui::Scene scene;
        kesto_ui::widget::DrawContext context;
        leaf.draw(scene, kesto_ui::Affine{}, text, theme, context);
        return scene;
    }
};

TEST(PlaceholderArt, Initials)
{
    // One initial for each of the first two words: the third of "anna maria lopez" is dropped,
    // tabs and repeated blanks separate words, and a text without words gives a question mark.
    // Characters are taken whole, not byte by byte, and upper-casing reaches ASCII letters but
    // leaves é as it is.
    const std::pair<std::string, std::string> cases[] = {
        {"anna maria lopez", "AM"},
        {"bytecellar", "B"},
        {"   ", "?"},
        {"", "?"},
        {"\u00e9lodie durand", "\u00e9D"},
        {"  x\t\ty ", "XY"},
        {"\U0001F600 smile", "\U0001F600S"},
        {"9lives cat", "9C"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(placeholder_art::initials(name), expected) << name;
}

TEST(PlaceholderArt, AvatarColorsOfTheEmptyTextUseTheOffsetBasis)
{
    // With no bytes to mix in, the hash stays at its starting value, so the empty text has fixed
    // colours: hue 61, and a second one 36 further on at 97, less saturated and darker.
    auto [first, second] = placeholder_art::avatar_colors("");
    EXPECT_EQ(first, placeholder_art::hsl_to_rgba(61, 0.55, 0.42));
    EXPECT_EQ(second, placeholder_art::hsl_to_rgba(97, 0.50, 0.28));
    EXPECT_NE(placeholder_art::avatar_colors("a"), placeholder_art::avatar_colors("b"));
}

TEST(PlaceholderArt, TimecodeFromSeconds)
{
    // Fractions are cut off, so 7.9 shows 7 seconds; negative and NaN input count as zero. 754 is
    // 12 * 60 + 34, and 3723 is 3600 + 2 * 60 + 3, where minutes get two digits because hours
    // stand before them.
    const std::pair<double, std::string> cases[] = {
        {-5, "0:00"}, {std::nan(""), "0:00"}, {7.9, "0:07"}, {754, "12:34"}, {3723, "1:02:03"},
    };
    for (const auto& [seconds, expected] : cases) EXPECT_EQ(placeholder_art::timecode_from_seconds(seconds), expected);
}

TEST(Thumbnail, TakesTheParentWidthAndItsHeightAndDrawsNothingWithoutWidth)
{
    Frame frame;
    thumbnail::Thumbnail thumb("seed", 754);
    EXPECT_EQ(thumb.height, 169);
    EXPECT_TRUE(thumb.is_layout_dirty());
    frame.lay_out(thumb, 300, 400);
    EXPECT_EQ(thumb.bounds(), (Rect{10, 20, 310, 189}));
    EXPECT_FALSE(thumb.is_layout_dirty());
    EXPECT_FALSE(frame.draw(thumb).ops().empty());

    // The duration of 754 would bring a badge, but draw returns on zero width before it adds any
    // operation.
    thumbnail::Thumbnail none("seed", 754);
    frame.lay_out(none, 0, 400);
    EXPECT_TRUE(frame.draw(none).ops().empty()) << "not even the badge";

    thumbnail::Thumbnail flat("seed", 754);
    flat.height = 0;
    frame.lay_out(flat, 200, 400);
    EXPECT_FALSE(frame.draw(flat).ops().empty());
}

TEST(Thumbnail, ProgressBarAndLiveBadge)
{
    Frame frame;
    // Lays out and draws anew for each thumbnail and copies the fill operations, as the scene ends
    // with the call.
    auto fills = [&](thumbnail::Thumbnail& thumb) {
        frame.lay_out(thumb, 200, 300);
        std::vector<kesto_ui::FillOp> out;
        kesto_ui::Scene scene = frame.draw(thumb);
        for (const auto& op : scene.ops())
            if (const auto* fill = std::get_if<kesto_ui::FillOp>(&op)) out.push_back(*fill);
        return out;
    };
    thumbnail::Thumbnail plain("s", 60);
    thumbnail::Thumbnail watched("s", 60);
    watched.progress = 0.35f;
    auto plain_fills = fills(plain);
    auto watched_fills = fills(watched);
    // The two extra fills are the pale track and the watched part over it. Progress also moves the
    // outline from the kept art to the end, but that is a stroke and is not counted.
    ASSERT_EQ(watched_fills.size(), plain_fills.size() + 2);
    const auto& bar = std::get<kesto_ui::RoundedRect>(watched_fills.back().shape).rect;
    // 0.35f is not exactly 0.35, so the expected width widens the same float as the widget does;
    // it comes to about 70 of 200.
    EXPECT_DOUBLE_EQ(bar.x1 - bar.x0, 200 * double(0.35f));
    EXPECT_EQ(bar.y1 - bar.y0, 4);

    thumbnail::Thumbnail live("s", 60);
    live.live = true;
    bool red_plate = false;
    for (const auto& fill : fills(live))
        if (fill.paint == kesto_ui::Paint(kesto_ui::Color{0.8f, 0, 0, 1})) red_plate = true;
    EXPECT_TRUE(red_plate);
}

TEST(ChannelAvatar, WithoutUrlNeverAsksTheStore)
{
    // The fetch function holds its own reference to the counter, which is atomic because fetches
    // may run on another thread.
    auto asked = std::make_shared<std::atomic<int>>(0);
    Images store = kesto_ui::image_store::ImageStore::create([asked](const std::string&) {
        ++*asked;
        return std::optional<std::string>();
    });
    channel_avatar::ChannelAvatar avatar(store, "", "Anna Maria Lopez", 36);
    kesto_ui::widget::FrameContext context;
    avatar.sync(context);
    EXPECT_EQ(store->pending(), 0u);
    EXPECT_EQ(*asked, 0);
    EXPECT_EQ(avatar.initials(), "AM");
    EXPECT_FALSE(avatar.has_picture());

    Frame frame;
    frame.lay_out(avatar, 200, 200);
    EXPECT_EQ(avatar.bounds(), (Rect{10, 20, 46, 56}));
    // The initials are measured only as they are drawn: built, the avatar announced them, and once
    // the window readied them while idle, their first draw lays out nothing.
    ASSERT_TRUE(frame.text.warm_pending());
    while (frame.text.warm_next()) {
    }
    std::size_t cached = frame.text.cached_texts();
    (void)frame.draw(avatar);
    EXPECT_EQ(frame.text.cached_texts(), cached);
    auto node = avatar.accessibility();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role, kesto_ui::a11y::Role::Image);
    EXPECT_EQ(node->name, std::optional<std::string>("AM"));
}

// A picture is asked for once its widget lies within the frame's reach, and the widget wants the
// frame that asks: the loop sleeps while pictures load, and nothing else would wake it.
TEST(PictureWidgets, AskForTheirPictureOnceWithinReach)
{
    auto asked = std::make_shared<std::atomic<int>>(0);
    Images store = kesto_ui::image_store::ImageStore::create([asked](const std::string&) {
        ++*asked;
        return std::optional<std::string>(test_support::png_bytes());
    });
    const std::string url = "https://img.test/a.png";
    const kesto_ui::Rect screen{0, 0, 400, 300};
    kesto_ui::widget::FrameContext context;
    context.reach = screen;

    thumbnail::Thumbnail near = thumbnail::Thumbnail("s", 60).with_image(store, url);
    thumbnail::Thumbnail far = thumbnail::Thumbnail("s", 60).with_image(store, "https://img.test/far.png");
    EXPECT_EQ(store->pending(), 0u) << "building asks for nothing";
    Frame frame;
    frame.lay_out(near, 200, 200);
    // This clears the tree, so frame.node is now the node of far and can be applied again below
    // without a rebuild.
    frame.lay_out(far, 200, 200);
    // At y 900 it lies wholly below the reach, which ends at 300.
    far.apply_layout(frame.tree, frame.node, 10, 900);
    EXPECT_TRUE(near.needs_animation_frame());
    EXPECT_TRUE(far.needs_animation_frame());
    near.sync(context);
    far.sync(context);
    EXPECT_FALSE(far.needs_animation_frame()) << "out of reach, it waits where it is";
    ASSERT_TRUE(store->wait_idle(std::chrono::seconds(60)));
    EXPECT_EQ(*asked, 1) << "only the picture within reach is fetched";
    // The store has finished by now, so this sync can take up the picture that the first one asked
    // for.
    near.sync(context);
    EXPECT_TRUE(near.has_picture());

    // Scrolled into reach: placed anew, it wants a frame, and that frame asks.
    far.apply_layout(frame.tree, frame.node, 10, 250);
    // It spans y 250 to 419 now; overlapping the reach, which ends at 300, is enough without lying
    // inside it.
    EXPECT_TRUE(far.needs_animation_frame());
    far.sync(context);
    ASSERT_TRUE(store->wait_idle(std::chrono::seconds(60)));
    EXPECT_EQ(*asked, 2);

    // A picture the store keeps shows in the first frame of every widget built after it came.
    EXPECT_TRUE(thumbnail::Thumbnail("s", 60).with_image(store, url).has_picture());
    EXPECT_TRUE(image_box::ImageBox("s", nullptr, 90, 8).with_image(store, url).has_picture());
    EXPECT_TRUE(channel_avatar::ChannelAvatar(store, url, "Anna", 36).has_picture());
    EXPECT_EQ(*asked, 2);

    // With nothing left to ask the store for, the frame's walks pass a picture by; one that waits
    // rests out of reach, so that a scrolled page passes it by where it lies.
    EXPECT_TRUE(thumbnail::Thumbnail("s", 60).with_image(store, url).is_inert());
    EXPECT_TRUE(thumbnail::Thumbnail("s", 60).with_image(std::nullopt, url).is_inert()) << "placeholder art";
    EXPECT_TRUE(image_box::ImageBox("s", nullptr, 90, 8).with_image(store, url).is_inert());
    thumbnail::Thumbnail waiting = thumbnail::Thumbnail("s", 60).with_image(store, "https://img.test/later.png");
    EXPECT_FALSE(waiting.is_inert());
    EXPECT_TRUE(waiting.rests_out_of_reach());
}

TEST(LargeVideoMeta, MaxContentWrapsAt900AndStacksItsLines)
{
    kesto_ui::text_render::TextRenderer text;
    large_video_meta::LargeVideoMeta meta("A title", "Channel", "1K views");
    // No width is given, so the available space decides: unlimited space stops at 900 and minimum
    // content gives 1. A given width such as 250 is taken as it is.
    auto size = meta.measure(std::nullopt, layout::AvailableSpace::max_content(), text);
    EXPECT_EQ(size.width, 900);
    auto offsets = meta.line_offsets();
    EXPECT_GT(offsets[0], 12);
    EXPECT_GT(offsets[1], offsets[0] + 8);
    EXPECT_FLOAT_EQ(offsets[2], float(size.height));
    EXPECT_EQ(meta.measure(std::nullopt, layout::AvailableSpace::min_content(), text).width, 1);
    EXPECT_EQ(meta.measure(250.0f, layout::AvailableSpace::max_content(), text).width, 250);

    // A single word of 400 letters, so it has to be broken inside the word to fit 200.
    std::string long_title(400, 'w');
    large_video_meta::LargeVideoMeta wrapped(long_title, "Channel", "1K views");
    auto narrow = wrapped.measure(200.0f, layout::AvailableSpace::definite(200), text);
    EXPECT_GT(narrow.height, size.height) << "a long title wraps onto more lines";
}

TEST(LargeVideoMeta, DrawsAtTheSizesItMeasured)
{
    Frame frame;
    // Set before layout, since the widget takes the scale over while it is laid out and the text
    // sizes follow it: 14.5 * 1.5 = 21.75 for the title.
    frame.theme.text_scale = 1.5f;
    large_video_meta::LargeVideoMeta meta("A title", "Channel", "1K views");
    frame.lay_out(meta, 400, 600);
    EXPECT_EQ(meta.scale(), 1.5f);
    EXPECT_NEAR(meta.bounds().height(), meta.line_offsets()[2], 0.5);
    kesto_ui::Scene scene = frame.draw(meta);
    std::vector<double> sizes;
    for (const auto& op : scene.ops())
        if (const auto* text = std::get_if<kesto_ui::TextOp>(&op)) sizes.push_back(text->style.size);
    EXPECT_EQ(sizes, (std::vector<double>{14.5 * 1.5, 12.5 * 1.5, 12.5 * 1.5}));
}

TEST(Switch, QueuesItsIntentAndNeverFlipsItself)
{
    auto pending = new_pending_invocations();
    controls::Switch toggle = controls::Switch(pending, intent::ToggleSetting{SettingFlag::Autoplay}, true)
                                  .with_id("autoplay_switch")
                                  .with_label("Autoplay");
    Frame frame;
    frame.lay_out(toggle, 300, 100);
    EXPECT_EQ(toggle.bounds(), (Rect{10, 20, 56, 46}));

    // Each call starts with handled false and no focus request; the context refers to both locals,
    // so the returned pair shows what this one event did.
    auto send = [&](const kesto_ui::InputEvent& event, double scale = 1.0) {
        bool handled = false;
        std::optional<layout::NodeId> focus;
        kesto_ui::widget::EventContext context{event, {}, handled, focus, scale, frame.tree};
        toggle.handle_event(context, frame.node);
        return std::pair{handled, focus};
    };
    // Window pixels at scale 2: (40, 60) is (20, 30) inside the switch.
    send(kesto_ui::PointerMoved{{40, 60}}, 2.0);
    EXPECT_TRUE(toggle.hovered());
    // Sent at scale 1, this release lies at (40, 60), below the bottom edge at 46; it is accepted
    // with the hover that the move before it left.
    auto [handled, focus] = send(kesto_ui::PointerReleased{{40, 60}});
    EXPECT_TRUE(handled) << "a release queues even without a press on the switch";
    EXPECT_EQ(focus, std::optional(frame.node));
    EXPECT_TRUE(toggle.on()) << "the shown state waits for the model";
    EXPECT_EQ(send(kesto_ui::PointerReleased{{40, 60}, kesto_ui::PointerButton::Secondary}).first, false);

    EXPECT_FALSE(send(kesto_ui::KeyInput{kesto_ui::NamedKey::Space}).first) << "keys need focus";
    // The release asked for focus through its context, but nothing grants it until this call.
    toggle.set_focus(true);
    EXPECT_TRUE(send(kesto_ui::KeyInput{kesto_ui::NamedKey::Space}).first);
    EXPECT_TRUE(send(kesto_ui::KeyInput{kesto_ui::NamedKey::Enter}).first);
    EXPECT_FALSE(send(kesto_ui::KeyInput{kesto_ui::NamedKey::Enter, false}).first) << "releases do nothing";
    EXPECT_TRUE(toggle.perform_action(kesto_ui::a11y::Action::Activate));
    EXPECT_FALSE(toggle.perform_action(kesto_ui::a11y::Action::Focus));

    auto queued = pending->take_invocations();
    // One each from the primary release, Space, Enter and Activate; the refused events left
    // nothing.
    EXPECT_EQ(queued.size(), 4u);
    for (const auto& intent : queued) EXPECT_EQ(intent, ControlIntent(intent::ToggleSetting{SettingFlag::Autoplay}));

    auto node = toggle.accessibility();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->name, std::optional<std::string>("Autoplay"));
    EXPECT_EQ(node->checked, std::optional<bool>(true));
    EXPECT_EQ(toggle.id(), std::optional<std::string_view>("autoplay_switch"));
    EXPECT_EQ(toggle.cursor_shape(20, 30), kesto_ui::widget::cursor_pointer);
    EXPECT_EQ(toggle.cursor_shape(56, 30), kesto_ui::widget::no_cursor_preference);
}

TEST(ImageBox, GradientUntilThePictureAndNothingWithoutArea)
{
    Frame frame;
    image_box::ImageBox banner("ch", nullptr, 160, 14);
    frame.lay_out(banner, 600, 400);
    EXPECT_EQ(banner.bounds(), (Rect{10, 20, 610, 180}));
    auto scene = frame.draw(banner);
    ASSERT_EQ(scene.ops().size(), 2u);
    EXPECT_TRUE(std::holds_alternative<kesto_ui::LinearGradient>(std::get<kesto_ui::FillOp>(scene.ops()[0]).paint));

    // Unlike a thumbnail, an image box without height paints nothing.
    image_box::ImageBox flat("ch", nullptr, 0, 14);
    frame.lay_out(flat, 600, 400);
    EXPECT_TRUE(frame.draw(flat).ops().empty());
}

} // namespace
} // namespace ambro::widgets
