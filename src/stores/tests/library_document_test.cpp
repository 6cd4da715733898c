/*
 * Dispatches actions against an automerge document and then reads the document back into an
 * AmbroModel. An action passes through a host whose registry holds the contracts, which either
 * commit a change to the document or refuse it. Dispatching never touches the model, so a test has
 * to call hydrate_from_library_document before it looks there. Document heads, or the saved bytes,
 * show whether a change was written. The fixture gives each test its own host, document and model.
 */
#include "stores/library_document.hpp"

#include "actions/action_contracts.hpp"
#include "actions/device_sync.hpp"
#include "stores/document_maps.hpp"

#include "automerge/document.hpp"
#include "base/hex.hpp"
#include "kesto_actions/action_host.hpp"
#include "kesto_runtime/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace ambro {
namespace {

using ::testing::ElementsAre;

// The contracts have to be registered before the registry is moved into the host, because the
// local registry is given up at that point.
kesto_actions::ActionHost library_host()
{
    kesto_actions::ActionRegistry registry;
    register_action_contracts(registry);
    return kesto_actions::ActionHost(std::move(registry));
}

// The reader lists a like only when its video is among the fetched ones, so these three ids decide
// which likes a test can see. The default settings are the values that remain when the document
// holds nothing usable.
AmbroModel model_with_videos()
{
    AmbroModel model;
    for (const char* id : {"v1", "v2", "v3"}) {
        Video video;
        video.id = id;
        model.fetched.videos.push_back(video);
    }
    model.library.settings = default_settings();
    return model;
}

class LibraryDocumentTest : public ::testing::Test {
protected:
    // The action goes in twice: once as the label and actor recorded with the change, once encoded
    // as the input that the contract handles. Only the fixture's document can change here.
    std::expected<kesto_actions::DispatchReport, kesto_actions::ActionError> dispatch(const AmbroAction& action)
    {
        return host.dispatch_with_context(document, action_label("io.kst.ambro", own_actor, action),
                                          encode_action(action));
    }

    kesto_actions::ActionHost host = library_host();
    automerge::Document document;
    AmbroModel model = model_with_videos();
};

// The replies the document holds for one comment.
std::optional<automerge::ObjId> reply_map(const automerge::Document& document, std::string_view comment)
{
    // Walks "ambro", then "comment_replies", then the comment's key. Each level is tested before
    // it is dereferenced, so a missing map gives nullopt.
    auto root = child_map(document, automerge::ObjId::root(), "ambro");
    auto replies = root ? child_map(document, *root, "comment_replies") : std::nullopt;
    return replies ? child_map(document, *replies, comment) : std::nullopt;
}

TEST_F(LibraryDocumentTest, AcceptedActionsAreReadBackIntoTheModel)
{
    // Each case brings its own check because the results land in different places: most show in
    // the model, replies only in the document.
    struct Case {
        AmbroAction action;
        std::function<bool(const AmbroModel&, const automerge::Document&)> holds;
    };
    const Case cases[] = {
        {action::SetVideoLiked{"v2", true},
         [](const AmbroModel& m, const automerge::Document&) {
             return m.library.likes == std::vector<std::string>{"v2"};
         }},
        {action::AddToQueue{"v3"},
         [](const AmbroModel& m, const automerge::Document&) {
             return m.library.queue == std::vector<std::string>{"v3"};
         }},
        {action::SetQueueMembership{"v1", true},
         [](const AmbroModel& m, const automerge::Document&) {
             return m.library.queue == std::vector<std::string>{"v1"};
         }},
        {action::SetSubscription{"UCz", true},
         [](const AmbroModel& m, const automerge::Document&) {
             return m.library.subscriptions == std::vector<std::string>{"UCz"};
         }},
        {action::SetSetting{SettingFlag::Autoplay, true},
         [](const AmbroModel& m, const automerge::Document&) { return m.library.settings.autoplay; }},
        {action::SetPreferredQuality{"auto"},
         [](const AmbroModel& m, const automerge::Document&) {
             return m.library.settings.preferred_quality == "auto";
         }},
        {action::SetSponsorCategory{SponsorCategory::Sponsor, SponsorMode::Show},
         [](const AmbroModel& m, const automerge::Document&) {
             return stored_sponsor_mode(m.library.settings, SponsorCategory::Sponsor) == SponsorMode::Show;
         }},
        {action::LikeComment{"v1", 3, ""},
         [](const AmbroModel& m, const automerge::Document&) {
             // The key joins the video id and the comment's index with "#", so "v1" and 3 give
             // "v1#3".
             return m.library.comment_likes == std::map<std::string, bool, std::less<>>{{"v1#3", true}};
         }},
        {action::SetCommentLiked{"", true},
         [](const AmbroModel& m, const automerge::Document&) {
             return m.library.comment_likes == std::map<std::string, bool, std::less<>>{{"", true}};
         }},
        // Replies are not read into the model; the document holds them.
        {action::ReplyToComment{"v1", 0, "c1", "hi"},
         [](const AmbroModel&, const automerge::Document& d) {
             // The comment is filed under its own id "c1" here, not under "v1#0". The reply's key
             // comes from reply_id_for, computed from the comment and the text, and its value is
             // the bare text.
             auto replies = reply_map(d, "c1");
             auto text = replies ? value_at(d, *replies, reply_id_for("c1", "hi")) : std::nullopt;
             return text && text_value(*text) == "hi";
         }},
        {action::SetCommentReply{"c1", "r1", "hello", true},
         [](const AmbroModel&, const automerge::Document& d) {
             // Unlike the case above, the caller chooses the reply id, and the entry is a map with
             // "text" and "active" instead of a bare text value.
             auto replies = reply_map(d, "c1");
             auto reply = replies ? child_map(d, *replies, "r1") : std::nullopt;
             auto text = reply ? value_at(d, *reply, "text") : std::nullopt;
             auto active = reply ? value_at(d, *reply, "active") : std::nullopt;
             return text && text_value(*text) == "hello" && active && bool_value(*active) == true;
         }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(debug_text(item.action));
        // An empty document and a copy of the model for every case keep earlier cases out of the
        // exact comparisons, such as a queue equal to just "v3".
        automerge::Document fresh;
        document = fresh;
        AmbroModel local = model;
        auto report = dispatch(item.action);
        // The report is dereferenced below, so a refused action has to end the test here.
        ASSERT_TRUE(report) << report.error().text();
        EXPECT_EQ(report->collaborative, is_collaborative(item.action));
        // Differing heads prove that the action committed a change and was not merely accepted.
        EXPECT_NE(report->heads_before, report->heads_after);
        hydrate_from_library_document(local.library, local.fetched, document);
        EXPECT_TRUE(item.holds(local, document));
    }
}

TEST_F(LibraryDocumentTest, RefusedActionsLeaveTheDocumentUnchanged)
{
    // One accepted change first, so that the heads compared below belong to a document with
    // content.
    ASSERT_TRUE(dispatch(action::SetVideoLiked{"v1", true}));
    const auto heads = document.heads();
    // The first five actions are kinds the document does not take at all. The last two are of an
    // accepted kind with a bad value: "auto" is taken in the test above while "Auto" is refused,
    // so the match is case-sensitive.
    const std::pair<AmbroAction, std::string> cases[] = {
        {action::LikeVideo{"v1"}, "this Ambro action is not accepted by the shared document"},
        {action::SetHistoryEntry{"user:x", "v1", 5, true, "m"},
         "this Ambro action is not accepted by the shared document"},
        {action::ClearHistory{"user:x", 5, "c"}, "this Ambro action is not accepted by the shared document"},
        {action::ToggleSubscription{"UC1"}, "this Ambro action is not accepted by the shared document"},
        {action::CyclePreferredQuality{}, "this Ambro action is not accepted by the shared document"},
        {action::SetPreferredQuality{"4k"}, "unsupported preferred quality: 4k"},
        {action::SetPreferredQuality{"Auto"}, "unsupported preferred quality: Auto"},
    };
    for (const auto& [action, text] : cases) {
        auto result = dispatch(action);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, kesto_actions::ActionError::Kind::Refused);
        EXPECT_EQ(result.error().text(), text);
        // No case may add a change, so the heads taken before the loop serve for all of them.
        EXPECT_EQ(document.heads(), heads);
    }
}

// A pulled action the shared document refuses is logged without its value, leaves the
// document as it was and says so; one it takes says that too.
TEST(DeviceSync, ARefusedPulledActionLeavesTheDocumentAsItWas)
{
    kesto_actions::ActionRegistry registry;
    register_action_contracts(registry);
    kesto_actions::ActionHost host(std::move(registry));
    automerge::Document document;
    // The accepted import covers the true result and also gives the document heads to compare
    // after the refusal.
    EXPECT_TRUE(import_pulled_action(document, host, action::SetSubscription{"https://youtube.com/@taken", true}));
    auto heads = document.heads();
    // Created after the accepted import, so that the records examined below belong to the refused
    // one.
    kesto_runtime::log::Capture capture;
    EXPECT_FALSE(import_pulled_action(document, host, action::SetPreferredQuality{"4320p"}));
    EXPECT_EQ(document.heads(), heads);
    // Other messages may be logged as well; only records with this exact message are counted, and
    // there must be one.
    std::vector<kesto_runtime::log::Record> refusals;
    for (const auto& record : capture.records())
        if (record.message == "refused a pulled Ambro device-sync action") refusals.push_back(record);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].level, kesto_runtime::log::Level::Warn);
    EXPECT_EQ(refusals[0].target, "ambro::app");
    ASSERT_EQ(refusals[0].fields.size(), 1u);
    EXPECT_EQ(refusals[0].fields[0].key, "error");
    // The field carries just the kind of error. The full error text would quote the value, as in
    // "unsupported preferred quality: 4k".
    EXPECT_EQ(refusals[0].fields[0].value, "refused");
    // Looks through the fields of every captured record, not just the refusal, since another
    // message could leak the value too.
    for (const auto& record : capture.records())
        for (const auto& field : record.fields)
            EXPECT_EQ(field.value.find("4320p"), std::string::npos) << "no pulled value in the log";
}

TEST_F(LibraryDocumentTest, SubscriptionsFollowDocumentKeyOrder)
{
    // Written as "zz" then "aa" but read back as "aa", "zz": the order comes from the document's
    // keys, not from the order of the actions. "mm" is set to false and so does not appear in the
    // list.
    ASSERT_TRUE(dispatch(action::SetSubscription{"zz", true}));
    ASSERT_TRUE(dispatch(action::SetSubscription{"aa", true}));
    ASSERT_TRUE(dispatch(action::SetSubscription{"mm", false}));
    EXPECT_TRUE(hydrate_from_library_document(model.library, model.fetched, document));
    EXPECT_THAT(model.library.subscriptions, ElementsAre("aa", "zz"));
    // The return value tells whether the model changed, so reading the same document a second time
    // gives false.
    EXPECT_FALSE(hydrate_from_library_document(model.library, model.fetched, document));
}

TEST_F(LibraryDocumentTest, LikesOfUnknownVideosWaitForTheVideo)
{
    // The document takes a like for an id that the model does not know; the filter is applied on
    // reading, not on writing.
    ASSERT_TRUE(dispatch(action::SetVideoLiked{"later", true}));
    hydrate_from_library_document(model.library, model.fetched, document);
    EXPECT_TRUE(model.library.likes.empty());
    Video later;
    later.id = "later";
    model.fetched.videos.push_back(later);
    // Nothing was dispatched since the last read. The like was in the document all along and shows
    // up, as a change to the model, once its video is fetched.
    EXPECT_TRUE(hydrate_from_library_document(model.library, model.fetched, document));
    EXPECT_THAT(model.library.likes, ElementsAre("later"));
}

TEST_F(LibraryDocumentTest, SameReplyTwiceIsOneReply)
{
    // The reply's key is derived from the comment and the text, so the second dispatch lands on
    // the key of the first. A random or counted id would make two replies here.
    ASSERT_TRUE(dispatch(action::ReplyToComment{"v1", 2, "", "same"}));
    ASSERT_TRUE(dispatch(action::ReplyToComment{"v1", 2, "", "same"}));
    auto root = child_map(document, automerge::ObjId::root(), "ambro");
    auto replies = root ? child_map(document, *root, "comment_replies") : std::nullopt;
    auto of_comment = replies ? child_map(document, *replies, "v1#2") : std::nullopt;
    ASSERT_TRUE(of_comment);
    EXPECT_EQ(document.keys(*of_comment)->size(), 1u);
    ASSERT_TRUE(dispatch(action::ReplyToComment{"v1", 2, "", "other"}));
    // The object id found earlier still names the same map after another dispatch, so it can be
    // used again without a new lookup.
    EXPECT_EQ(document.keys(*of_comment)->size(), 2u);
}

TEST_F(LibraryDocumentTest, ReaderSkipsForeignValuesAndWritersReplaceNonMaps)
{
    {
        // Written straight through a transaction, because the contracts would not produce these
        // values. The block ends the transaction before the document is read and dispatched to
        // again.
        auto tx = document.transaction();
        auto root = tx.put_object(automerge::ObjId::root(), "ambro", automerge::ObjType::Map);
        ASSERT_TRUE(root);
        ASSERT_TRUE(tx.put(*root, "queue", std::string("not a map")));
        auto settings = tx.put_object(*root, "settings", automerge::ObjType::Map);
        // Each of these has a usable key with an unusable value: text for a flag, a quality
        // outside the supported ones, and a mode in the wrong case. Only the "intro" entry below
        // can be read.
        ASSERT_TRUE(tx.put(*settings, "autoplay", std::string("yes")));
        ASSERT_TRUE(tx.put(*settings, "preferred_quality", std::string("4k")));
        auto categories = tx.put_object(*settings, "sponsor_categories", automerge::ObjType::Map);
        ASSERT_TRUE(tx.put(*categories, "sponsor", std::string("SKIP")));
        ASSERT_TRUE(tx.put(*categories, "intro", std::string("show")));
        tx.commit();
    }
    const AmbroModel before = model;
    // True because of the "intro" mode alone; the expectations that follow show the other values
    // staying as they were.
    EXPECT_TRUE(hydrate_from_library_document(model.library, model.fetched, document));
    EXPECT_EQ(model.library.queue, before.library.queue);
    EXPECT_EQ(model.library.settings.autoplay, before.library.settings.autoplay);
    EXPECT_EQ(model.library.settings.preferred_quality, before.library.settings.preferred_quality);
    EXPECT_EQ(stored_sponsor_mode(model.library.settings, SponsorCategory::Sponsor),
              stored_sponsor_mode(before.library.settings, SponsorCategory::Sponsor));
    EXPECT_EQ(stored_sponsor_mode(model.library.settings, SponsorCategory::Intro), SponsorMode::Show);

    // The text stored at "queue" cannot hold entries, so the write puts a map in its place. Plain
    // values are replaced this way; the next test shows that a list is not.
    ASSERT_TRUE(dispatch(action::AddToQueue{"v2"}));
    hydrate_from_library_document(model.library, model.fetched, document);
    EXPECT_THAT(model.library.queue, ElementsAre("v2"));
}

// Made by the reference library: "ambro" with queue {vid_donut: true} and a list [1, 2] at "settings".
constexpr const char* library_with_a_settings_list =
    "856f4a8328a9e0f400aa010102aaaa01626c8b904d1020a13a2f77942b5d558fc95d08afdb94884e013841adef6d9bcb060102030213022306"
    "400256020c010402081104130515222102230234024206560657028001027f007f017f067fdaaa90d9067f007f0700010500000102017f0202"
    "0300057f0000047e00057c05616d62726f0571756575650873657474696e6773097669645f646f6e7574000206000601040202007f02030103"
    "007f0202140102060000";

// A list where a map is expected may hold data that this version does not understand, so writing
// under it is refused instead of replacing it as is done with plain text.
TEST_F(LibraryDocumentTest, ANewerVersionsObjectWhereAMapIsWrittenIsKeptAndTheChangeRefused)
{
    auto loaded = automerge::Document::load(*base::from_hex(library_with_a_settings_list));
    ASSERT_TRUE(loaded) << loaded.error().message;
    document = std::move(*loaded);
    // Comparing the whole saved form is stricter than comparing heads: a refused action must not
    // alter a single byte.
    const base::Bytes before = document.save();
    // The three actions write different keys, one of them in a nested map, but all have to go
    // through "settings", so each meets the list.
    const AmbroAction refused[] = {action::SetSetting{SettingFlag::Autoplay, false},
                                   action::SetPreferredQuality{"720p"},
                                   action::SetSponsorCategory{SponsorCategory::Intro, SponsorMode::Show}};
    for (const AmbroAction& action : refused) {
        auto result = dispatch(action);
        ASSERT_FALSE(result) << action.index();
        EXPECT_EQ(result.error().kind, kesto_actions::ActionError::Kind::Refused);
        EXPECT_EQ(result.error().message,
                  "\"settings\" holds a list saved by a newer version, which this version leaves as it is");
        EXPECT_EQ(document.save(), before);
    }
    // The maps beside it still take changes.
    ASSERT_TRUE(dispatch(action::AddToQueue{"v2"}));
    auto root = child_map(document, automerge::ObjId::root(), "ambro");
    ASSERT_TRUE(root);
    // Read with value_at and not child_map, since the object expected here is a list.
    auto settings = value_at(document, *root, "settings");
    ASSERT_TRUE(settings && std::holds_alternative<automerge::ObjectRef>(*settings));
    EXPECT_EQ(std::get<automerge::ObjectRef>(*settings).type, automerge::ObjType::List);
    hydrate_from_library_document(model.library, model.fetched, document);
    // The new entry joins the one from the loaded file, in key order. "vid_donut" is not among the
    // model's videos, so queue entries, unlike likes, are not held back for unknown ids.
    EXPECT_THAT(model.library.queue, ElementsAre("v2", "vid_donut"));
}

// A document without the "ambro" map must not be read as an empty library, which would wipe what
// the model already has.
TEST(LibraryDocumentReader, DocumentWithoutRootLeavesTheModel)
{
    AmbroModel model = model_with_videos();
    model.library.subscriptions = {"kept"};
    automerge::Document document;
    EXPECT_FALSE(hydrate_from_library_document(model.library, model.fetched, document));
    EXPECT_THAT(model.library.subscriptions, ElementsAre("kept"));
}

TEST(ActionLabel, HumanizesTheVariantName)
{
    // The label is made from the variant's name by splitting it into words and lowering all but
    // the first: SetVideoLiked becomes "Set video liked". The actor is passed through separately.
    auto context = action_label("io.kst.ambro", device_sync_actor, action::SetVideoLiked{"v", true});
    EXPECT_EQ(context.label, "Set video liked");
    EXPECT_EQ(context.actor, "Ambro device sync import");
    EXPECT_EQ(owner_history_label("io.kst.ambro", owner_history::LegacyMigrationComplete{}).label,
              "Legacy migration complete");
}

} // namespace
} // namespace ambro
