/*
 * Checks the saved history file with an independent reader. Entries go in through the store, a
 * Node script built on the reference automerge library prints what it finds in the file, and that
 * output must equal the store's own rows byte for byte.
 */
#include "stores/history_store.hpp"

#include "kesto_spawn/run.hpp"
#include "test_support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace ambro {
namespace {

namespace fs = std::filesystem;

TEST(HistoryStoreOracle, ReferenceLibraryReadsTheSavedEntries)
{
    const fs::path oracle = fs::path(AMBRO_AUTOMERGE_ORACLE);
    if (!fs::exists(oracle / "node_modules" / "@automerge" / "automerge"))
        GTEST_SKIP() << "the reference library is not installed (npm ci in tools/oracles/automerge)";
    test_support::TempDir data;
    auto host = owner_history_host();
    OwnerHistoryStore store = open_owner_history_in(data.path(), "user:oracle");
    ASSERT_TRUE(apply_owner_history_action(store, host, owner_history::SetEntry{"b-video", 20, true, "m2"}));
    ASSERT_TRUE(apply_owner_history_action(store, host, owner_history::SetEntry{"a-video", 10, false, "m1"}));
    // Sets b-video a second time, at 30 after 20, so a single row with m3 is expected for it.
    ASSERT_TRUE(apply_owner_history_action(store, host, owner_history::SetEntry{"b-video", 30, true, "m3"}));

    auto output = kesto_spawn::run(AMBRO_NODE, {(oracle / "history_entries.mjs").string(), store.path->string()},
                                   {1 << 20, std::chrono::seconds(60)});
    ASSERT_TRUE(output) << output.error().text();
    ASSERT_TRUE(output->status.success()) << output->stderr_bytes;

    // Rows are asked for with true, so the not-present a-video is listed too. The literal text
    // below catches the case where both readers agree on wrong rows.
    std::string expected;
    for (const auto& [id, record] : history_rows(store.document, true)) expected += id + " " + to_json(record) + "\n";
    EXPECT_EQ(output->stdout_bytes, expected);
    EXPECT_EQ(expected, "a-video {\"present\":false,\"watched_at_ms\":10,\"mutation_id\":\"m1\"}\n"
                        "b-video {\"present\":true,\"watched_at_ms\":30,\"mutation_id\":\"m3\"}\n");
}

} // namespace
} // namespace ambro
