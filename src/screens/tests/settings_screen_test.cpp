/*
 * Checks the settings page and its device sync card by building them from sample data, laying them
 * out and reading the flattened widget rows. A test changes the model or sync state first, because
 * a build reflects the values it was given, then finds a row by id or accessible name and compares
 * its text, bounds or state. Activating a row yields the intents it queued, which stand for the
 * effect of a click; the model itself is not expected to change. Tests that need a fixed clock
 * build the card directly, since the page builder takes no time.
 */
#include "library_fixture.hpp"
#include "screens/tests/screen_frame.hpp"

#include "screens/screens.hpp"
#include "screens/settings_parts.hpp"

#include "actions/device_sync.hpp"
#include "library/sample.hpp"

#include <kesto_ui/widgets/flex.hpp>
#include <kesto_ui/widgets/text.hpp>

#include <gtest/gtest.h>

#include <variant>

namespace ambro::screens {
namespace {

using kesto_ui::widget::flex::Flex;
using probe::dump_tree;
using probe::DumpRow;
using probe::find_id;
using probe::find_name;

using Built = probe::Laid<Scrollable>;

// Lays the page out at a fixed height of 800, so width is the one dimension a test varies. Of the
// sync state, just the status and the invite buffer reach the page. There is no parameter for the
// current time, so checks on wording such as "2 hours ago" have to call device_sync_card
// themselves.
Built build_settings(const AmbroModel& model, const DeviceSyncState& sync = visual_sync_state(), float width = 1280)
{
    return probe::lay_out_built<Scrollable>(
        width, 800, [&](const LayoutContext& ctx, const SharedPendingInvocations& pending) {
            return settings_screen(model.library, ctx, pending, sync.status, sync.invite);
        });
}

// The button steps through 1080p, 720p, 480p, auto and back to 1080p. A stored value outside that
// cycle is still shown as it is, but steps as if it were 1080p: "4K" is displayed as "4K" and the
// next request is 720p.
TEST(SettingsScreen, QualityButtonShowsTheStoredValueAndAsksForTheNext)
{
    struct Case {
        const char* stored;
        const char* next;
    };
    const Case cases[] = {{"1080p", "720p"}, {"720p", "480p"}, {"480p", "auto"},
                          {"auto", "1080p"}, {"4K", "720p"},   {"", "720p"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        AmbroModel model = sample_catalogue();
        model.library.settings.preferred_quality = c.stored;
        Built built = build_settings(model);
        // The accessible name includes the stored value, so finding the row already proves that
        // the value is announced. The text below the button is checked separately, because name
        // and visible text could drift apart.
        const DumpRow* button = find_name(built.rows, std::string("Playback quality, currently ") + c.stored);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->focusable);
        EXPECT_TRUE(probe::shows_text(probe::dump_below(*button), c.stored));
        // The comparison is with a whole vector, so a press that queued a second intent would fail
        // as well.
        EXPECT_EQ(built.activate(*button), std::vector<ControlIntent>{intent::SetQuality{c.next}});
    }
}

// A chip reports what is stored for its category, not what is in effect. With the master switch
// off and Show stored, the label stays "Sponsor: Show", so switching the master back on brings no
// surprise. A category without an entry reads as Auto-skip.
TEST(SettingsScreen, ModeChipsShowTheStoredModeWhateverTheMasterSwitch)
{
    struct Case {
        const char* name;
        bool sponsorblock;
        std::optional<SponsorMode> stored;
        const char* label;
    };
    const Case cases[] = {
        {"missing counts as skip", true, std::nullopt, "Sponsor: Auto-skip"},
        {"show", true, SponsorMode::Show, "Sponsor: Show"},
        {"disabled", true, SponsorMode::Disabled, "Sponsor: Off"},
        {"master off keeps the stored mode", false, SponsorMode::Show, "Sponsor: Show"},
        {"master off, nothing stored", false, std::nullopt, "Sponsor: Auto-skip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmbroModel model = sample_catalogue();
        model.library.settings.sponsorblock = c.sponsorblock;
        // The entry is removed first, because the sample may already hold a mode for this category
        // and the cases with nothing stored need the key to be absent, not merely set to a
        // default.
        model.library.settings.sponsor_categories.erase("sponsor");
        if (c.stored) model.library.settings.sponsor_categories["sponsor"] = *c.stored;
        Built built = build_settings(model);
        const DumpRow* chip = find_id(built.rows, "mode_sponsor");
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->name, c.label);
        // The width is the same for "Show", "Off" and "Auto-skip", so cycling a mode does not
        // shift the neighbouring chips.
        EXPECT_DOUBLE_EQ(chip->bounds.width(), 104);
        // The intent names the category and carries no target mode, so whoever handles it works
        // out the next mode from the stored one.
        EXPECT_EQ(built.activate(*chip),
                  std::vector<ControlIntent>{intent::CycleSponsorMode{SponsorCategory::Sponsor}});
    }
    // The cases above look at one category. This pass over the full category list catches a
    // category that was added to the enumeration but got no chip, or whose id does not follow its
    // API key.
    Built built = build_settings(sample_catalogue());
    for (SponsorCategory category : all_sponsor_categories) {
        EXPECT_NE(find_id(built.rows, std::string("mode_") + std::string(api_key(category))), nullptr)
            << api_key(category);
    }
}

// Each of the seven switches is checked with DeArrow off and on. Dimming is purely visual: a
// dimmed sub-setting still reports its own flag and still queues its toggle, so it can be prepared
// before DeArrow is enabled.
TEST(SettingsScreen, SwitchesQueueTheirFlagAndDeArrowSubSettingsDimWhileOff)
{
    struct Case {
        const char* id;
        SettingFlag flag;
        bool dims_while_dearrow_off;
    };
    const Case cases[] = {
        {"switch_autoplay", SettingFlag::Autoplay, false},
        {"switch_comments", SettingFlag::ShowComments, false},
        {"switch_dislikes", SettingFlag::ReturnDislike, false},
        {"switch_sponsorblock", SettingFlag::SponsorBlock, false},
        {"switch_dearrow", SettingFlag::DeArrow, false},
        {"switch_dearrow_titles", SettingFlag::DeArrowTitles, true},
        {"switch_dearrow_thumbs", SettingFlag::DeArrowThumbnails, true},
    };
    for (bool dearrow : {false, true}) {
        AmbroModel model = sample_catalogue();
        model.library.settings.dearrow = dearrow;
        // With this flag on, the DeArrow-off pass covers a sub-setting that is dimmed yet still
        // enabled in the settings.
        model.library.settings.dearrow_titles = true;
        Built built = build_settings(model);
        // The colours are taken from the theme of the frame that laid the page out, so the
        // comparison holds for whatever theme that frame uses. The reference is valid as long as
        // built is.
        const kesto_ui::Theme& theme = built.frame->theme;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.id) + (dearrow ? " dearrow on" : " dearrow off"));
            const DumpRow* toggle = find_id(built.rows, c.id);
            ASSERT_NE(toggle, nullptr);
            EXPECT_EQ(toggle->type, "Switch");
            EXPECT_FALSE(toggle->name.empty());
            EXPECT_EQ(toggle->widget->accessibility()->checked, flag_value(model.library.settings, c.flag));
            EXPECT_EQ(built.activate(*toggle), std::vector<ControlIntent>{intent::ToggleSetting{c.flag}});
            // The row's title is the switch's name; its colour tells whether the row is dimmed.
            auto title = std::ranges::find_if(
                built.rows, [&](const DumpRow& row) { return row.type == "Text" && row.name == toggle->name; });
            // This has to stop the test, because the iterator is dereferenced on the next line.
            ASSERT_NE(title, built.rows.end());
            const auto* text = dynamic_cast<const kesto_ui::widget::text::Text*>(title->widget);
            // Dimming needs both conditions: the row depends on DeArrow and DeArrow is off.
            // Autoplay with DeArrow off therefore keeps the primary colour, while the DeArrow
            // titles row turns secondary.
            bool dimmed = c.dims_while_dearrow_off && !dearrow;
            EXPECT_EQ(text->color(), dimmed ? theme.secondary_text : theme.primary_text);
        }
    }
}

// Makes a device record from the fields these tests vary and leaves the last two at empty and
// zero. The pending flag means the device awaits approval; revoked and last_sync are times in
// seconds, absent when the event has not happened.
PeerRecord peer(std::string id, std::string name, bool pending, std::optional<std::int64_t> revoked,
                std::optional<std::int64_t> last_sync, std::optional<std::string> error)
{
    return PeerRecord{std::move(id), std::move(name), pending, revoked, last_sync, std::move(error), {}, 0};
}

// Covers which controls and texts the card offers for a given status and device list. Sync now
// appears in the case that has approved devices and is missing when the list is empty or holds
// just a revoked one.
TEST(SettingsScreen, DeviceSyncCardFollowsTheStatus)
{
    // A fixed clock keeps the relative times stable: a last sync at now - 7200 reads "2 hours ago"
    // on every run.
    const std::int64_t now = 1'800'000'000;
    // The lists present and absent hold widget ids, while texts holds strings that must be
    // visible. Absent ids matter as much as present ones, since a button offered in the wrong
    // state would let the user queue an action that does not apply.
    struct Case {
        const char* name;
        SyncStatusKind kind;
        std::optional<std::string> own_key;
        std::vector<PeerRecord> devices;
        std::vector<std::string> present;
        std::vector<std::string> absent;
        std::vector<std::string> texts;
    };
    // Keys are shortened for display. The device's own key is cut to 18 characters, so
    // "0123456789abcdefghijkl" ends after "h", and the ellipsis follows even a key as brief as
    // "short". A listed device shows its first 10 characters, while one awaiting approval shows
    // its whole key in groups of four. A revoked device counts as not approved, even if it is also
    // pending, and a sync error replaces the last sync time.
    const std::vector<Case> cases = {
        {"unavailable holds only the header and the notice",
         SyncStatusKind::Unavailable,
         "KEYKEYKEYKEYKEYKEYKEY",
         {peer("AAAAAAAAAAAA", "Phone", false, std::nullopt, std::nullopt, std::nullopt),
          peer("BBBBBBBBBBBB", "Tablet", true, std::nullopt, std::nullopt, std::nullopt)},
         {},
         {"grayjay_pairing_invite", "grayjay_pair", "grayjay_sync_now", "grayjay_revoke_AAAAAAAAAAAA",
          "grayjay_approve_BBBBBBBBBBBB"},
         {"Unavailable", "Encrypted device sync is unavailable on this desktop. Ensure the desktop secret broker is "
                         "available and unlocked, then reopen Ambro."}},
        {"ready without devices",
         SyncStatusKind::Ready,
         std::nullopt,
         {},
         {"grayjay_pairing_invite", "grayjay_pair"},
         {"grayjay_sync_now"},
         {"Ready", "No approved devices yet. Pairing requires confirmation on both devices."}},
        {"revoked while awaiting approval gets nothing",
         SyncStatusKind::Syncing,
         "short",
         {peer("CCCCCCCCCCCC", "Old phone", true, now - 5, std::nullopt, std::nullopt)},
         {"grayjay_pair"},
         {"grayjay_approve_CCCCCCCCCCCC", "grayjay_revoke_CCCCCCCCCCCC", "grayjay_sync_now"},
         {"Syncing…", "This device · short… · key held by desktop secret broker",
          "No approved devices yet. Pairing requires confirmation on both devices."}},
        {"an error wins over the last sync time",
         SyncStatusKind::NeedsAttention,
         "0123456789abcdefghijkl",
         {peer("DDDDDDDDDDDD", "Laptop", false, std::nullopt, now - 60, "peer unreachable"),
          peer("EEEEEEEEEEEE", "Watch", false, std::nullopt, std::nullopt, std::nullopt),
          peer("FFFFFFFFFFFF", "Desk", false, std::nullopt, now - 7200, std::nullopt),
          peer("GGGGGGGGGGGG", "New tablet", true, std::nullopt, std::nullopt, std::nullopt)},
         {"grayjay_sync_now", "grayjay_revoke_DDDDDDDDDDDD", "grayjay_revoke_EEEEEEEEEEEE",
          "grayjay_approve_GGGGGGGGGGGG"},
         {"grayjay_revoke_GGGGGGGGGGGG"},
         {"Needs attention", "This device · 0123456789abcdefgh… · key held by desktop secret broker",
          "DDDDDDDDDD · Could not sync · peer unreachable", "EEEEEEEEEE · Not synced yet",
          "FFFFFFFFFF · Last synced 2 hours ago", "Fingerprint GGGG GGGG GGGG · verify it on Grayjay"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncStatus status{c.kind, "status line", c.devices, c.own_key};
        auto pending = new_pending_invocations();
        InviteBuffer invite;
        probe::Frame frame;
        // The context is made from the theme and text system of the frame, so the frame is
        // declared first and lives through the checks. The frame, pending queue and invite buffer
        // are new for each case, so nothing carries over.
        kesto_ui::widget::LayoutContext ctx{frame.theme, frame.text};
        Flex card = device_sync_card(ctx, pending, status, invite, now);
        frame.lay_out(card);
        auto rows = dump_tree(card);
        for (const auto& id : c.present) EXPECT_NE(find_id(rows, id), nullptr) << id;
        for (const auto& id : c.absent) EXPECT_EQ(find_id(rows, id), nullptr) << id;
        for (const auto& text : c.texts) EXPECT_TRUE(probe::shows_text(rows, text)) << text;
        // The heading and the status line are expected in every case, including the unavailable
        // one that drops the controls.
        EXPECT_TRUE(probe::shows_text(rows, "Grayjay devices"));
        EXPECT_TRUE(probe::shows_text(rows, "status line"));
    }
}

// A device to approve shows its whole key, in groups that a narrow card wraps between, inside
// the card beside its button.
TEST(SettingsScreen, TheWholeKeyIsShownToCompare)
{
    // The key has 44 characters, which gives eleven full groups of four. It contains "+", "/" and
    // "=", so the grouping has to treat these like any other character.
    const std::string key = "q3Kd9wZp1vXo+Yb7Lm2Nc5Rt8Hs0Gf4Ej6Ua/Ty1Wi0=";
    EXPECT_EQ(key_in_groups(key), "q3Kd 9wZp 1vXo +Yb7 Lm2N c5Rt 8Hs0 Gf4E j6Ua /Ty1 Wi0=");
    EXPECT_EQ(key_in_groups("6A:1C:92:7E:4B:80"), "6A:1C:92:7E:4B:80") << "its own separators stay";
    // A length that is not a multiple of four leaves a shorter last group, with no padding and no
    // trailing space.
    EXPECT_EQ(key_in_groups("abcdef"), "abcd ef");
    EXPECT_EQ(key_in_groups(""), "");

    // The same key serves as this device's own and as the pending one. The own key is displayed
    // shortened, so the search below uses the complete fingerprint sentence to find the right row.
    DeviceSyncState sync;
    sync.status = SyncStatus{SyncStatusKind::Ready,
                             "status line",
                             {peer(key, "Grayjay q3Kd9wZp", true, std::nullopt, std::nullopt, std::nullopt)},
                             key};
    // The first width is beyond the 820 limit of the page, the second is narrow enough that the
    // key has to wrap.
    for (float width : {1280.0f, 560.0f}) {
        SCOPED_TRACE(width);
        Built built = build_settings(sample_catalogue(), sync, width);
        const std::string text = "Fingerprint " + key_in_groups(key) + " · verify it on Grayjay";
        const DumpRow* fingerprint = nullptr;
        for (const DumpRow& row : built.rows)
            if (row.type == "Text" && row.name == text) fingerprint = &row;
        ASSERT_NE(fingerprint, nullptr);
        const DumpRow* approve = find_id(built.rows, "grayjay_approve_" + key);
        ASSERT_NE(approve, nullptr);
        EXPECT_LE(fingerprint->bounds.x1, approve->bounds.x0) << "the key stays left of its button";
        // The right limit is 820 at a width of 1280 and 560 at a width of 560, with half a unit
        // allowed for rounding.
        EXPECT_LE(approve->bounds.x1, std::min(width, 820.0f) + 0.5) << "the button stays inside the page";
        if (width < 1000) {
            EXPECT_GT(fingerprint->bounds.y1 - fingerprint->bounds.y0, 20) << "the narrow card wraps the key";
        }
    }
}

// Ids and intents are built from the whole key. The two phones differ in their last character
// alone, and the card shows just the first ten, so an id made from the displayed text would give
// both the same button and could revoke the wrong device.
TEST(SettingsScreen, DeviceButtonsQueueTheirDevice)
{
    // Two keys with the same first characters keep buttons of their own.
    SyncStatus status{SyncStatusKind::Ready,
                      "",
                      {peer("6A:1C:92:7E:4B:80", "Phone", false, std::nullopt, 1, std::nullopt),
                       peer("6A:1C:92:7E:4B:81", "Other phone", false, std::nullopt, 1, std::nullopt),
                       peer("B5:73:0D:11:9A:CE", "Tablet", true, std::nullopt, std::nullopt, std::nullopt)},
                      std::nullopt};
    DeviceSyncState sync;
    sync.status = status;
    Built built = build_settings(sample_catalogue(), sync);
    struct Case {
        const char* id;
        ControlIntent intent;
    };
    const Case cases[] = {
        {"grayjay_pair", intent::PairDevice{}},
        {"grayjay_sync_now", intent::SyncDevices{}},
        {"grayjay_revoke_6A:1C:92:7E:4B:80", intent::RevokeDevice{"6A:1C:92:7E:4B:80"}},
        {"grayjay_revoke_6A:1C:92:7E:4B:81", intent::RevokeDevice{"6A:1C:92:7E:4B:81"}},
        {"grayjay_approve_B5:73:0D:11:9A:CE", intent::ApproveDevice{"B5:73:0D:11:9A:CE"}},
    };
    for (const Case& c : cases) {
        const DumpRow* button = find_id(built.rows, c.id);
        ASSERT_NE(button, nullptr) << c.id;
        EXPECT_TRUE(button->focusable);
        // The five buttons are pressed on one page, and each press must yield exactly one intent,
        // so anything left over from the previous press would show up here.
        EXPECT_EQ(built.activate(*button), std::vector<ControlIntent>{c.intent}) << c.id;
    }
}

// The invite is sensitive, so it must not appear in anything the accessibility rows expose, yet it
// must survive page rebuilds. Both hold because the text lives in the shared buffer and the page
// receives just a handle to it.
TEST(SettingsScreen, TheTypedInviteStaysInTheBufferAndOutOfTheTree)
{
    DeviceSyncState sync = visual_sync_state();
    const std::string secret = "grayjay://sync/c2VjcmV0LXBhaXJpbmctaW52aXRl";
    *sync.invite.lock() = secret;
    AmbroModel model = sample_catalogue();
    Built first = build_settings(model, sync);
    Built second = build_settings(model, sync); // a rebuild keeps the typed text
    for (const Built* built : {&first, &second}) {
        const DumpRow* input = find_id(built->rows, "grayjay_pairing_invite");
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->type, "TextInput");
        EXPECT_EQ(input->name, "Grayjay pairing invite");
        EXPECT_TRUE(input->focusable);
        ASSERT_TRUE(input->value.has_value());
        // Looks for a fragment of the scheme part, so a mask that covered just the payload would
        // fail too.
        EXPECT_EQ(input->value->find("sync"), std::string::npos) << "the announced value is masked";
        // The other rows are searched as well, since the text could leak through a label or a
        // parent's combined name. Matching the first characters of the payload also catches a
        // shortened copy.
        for (const DumpRow& row : built->rows) {
            EXPECT_EQ(row.name.find("c2VjcmV0"), std::string::npos) << row.type << " " << row.id;
            if (row.value) {
                EXPECT_EQ(row.value->find("c2VjcmV0"), std::string::npos) << row.type << " " << row.id;
            }
        }
    }
    // The order matters here: the buffer is read first to show that building left it untouched,
    // and then taken, which returns the text and empties the buffer so the invite cannot be sent
    // twice.
    EXPECT_EQ(*sync.invite.lock(), secret);
    EXPECT_EQ(take_pairing_invite(sync), secret);
    EXPECT_TRUE(sync.invite.lock()->empty());
}

// The count relies on the sample sync state having one device to approve and one to revoke.
// Changing that sample, or adding a setting, changes the expected number.
TEST(SettingsScreen, EveryControlIsNamedAndTheCardsStayInsideThePage)
{
    for (float width : {1280.0f, 700.0f}) {
        SCOPED_TRACE(width);
        Built built = build_settings(sample_catalogue(), visual_sync_state(), width);
        ASSERT_FALSE(built.rows.empty());
        const double page_right = std::min<double>(width, 820);
        std::size_t controls = 0;
        for (const DumpRow& row : built.rows) {
            // The scroll container can take focus too, but it is no control and has no name of its
            // own, so it is left out of the count.
            if (row.focusable && row.type != "Scrollable") {
                ++controls;
                EXPECT_FALSE(row.name.empty()) << row.type << " " << row.id;
            }
            // Plain texts are measured along with the controls, because a long label can run past
            // the page edge while its button still fits.
            if (row.type == "Text" || row.focusable) {
                EXPECT_LE(row.bounds.x1, page_right + 0.5) << row.type << " " << row.id << " " << row.name;
            }
        }
        // 7 switches, the quality button, 8 mode chips, the invite, pair, sync now, approve, revoke.
        EXPECT_EQ(controls, 21u);
    }
}

TEST(SettingsScreen, KeyboardReachesEveryControlInReadingOrder)
{
    Built built = build_settings(sample_catalogue());
    probe::expect_keyboard_reachable(*built.frame, *built.root, built.rows, *built.pending);
}

// Pictures to look at, kept when AMBRO_SCREEN_SHOTS names a folder.
TEST(SettingsScreen, Pictures)
{
    // The model, both statuses and the pending queue are shared by the four shots and live until
    // the end of the test.
    AmbroModel model = sample_catalogue();
    DeviceSyncState sync = visual_sync_state();
    // A real key awaiting approval, as the narrow card wraps it.
    const std::string key = "q3Kd9wZp1vXo+Yb7Lm2Nc5Rt8Hs0Gf4Ej6Ua/Ty1Wi0=";
    SyncStatus real_key{SyncStatusKind::Ready,
                        "Device authenticated. Review its fingerprint and approve access.",
                        {peer(key, "Grayjay q3Kd9wZp", true, std::nullopt, std::nullopt, std::nullopt)},
                        key};
    auto pending = new_pending_invocations();
    // The status is a borrowed pointer, so sync and real_key must outlive the table. With
    // card_only set, the frame holds the device sync card by itself instead of the page.
    struct Shot {
        const char* name;
        kesto_ui::Theme theme;
        std::uint32_t width;
        std::uint32_t height;
        bool card_only;
        const SyncStatus* status;
    };
    const Shot shots[] = {
        {"settings", kesto_ui::Theme::dark(), 1280, 2400, false, &sync.status},
        {"settings-contrast", kesto_ui::Theme::high_contrast(), 700, 2600, false, &sync.status},
        {"settings-device-sync", kesto_ui::Theme::dark(), 820, 560, true, &sync.status},
        {"settings-device-sync-narrow", kesto_ui::Theme::dark(), 520, 640, true, &real_key},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        testing::ScreenFrame frame(shot.theme, shot.width, shot.height);
        // The card is given the real clock here, so relative times in a kept picture depend on the
        // sample's times and the moment of the run.
        bool shown =
            shot.card_only
                ? frame.show(device_sync_card(frame.context(), pending, *shot.status, sync.invite, unix_now()))
                : frame.show(settings_screen(model.library, frame.context(), pending, *shot.status, sync.invite));
        ASSERT_TRUE(shown);
        // Any text returned for a shot is reported as a failure, and the loop still goes on to the
        // remaining shots.
        EXPECT_EQ(testing::keep_picture(frame, shot.name), "");
    }
}

} // namespace
} // namespace ambro::screens
