/*
 * Checks how command-line words become switches, flag values and a window size, and how a launch
 * error prints the error that caused it. The parser is told which switches and value flags exist,
 * and any() reports whether something was recognised.
 */
#include "kesto_ui/window/launch.hpp"

#include <gtest/gtest.h>

namespace kesto_ui::launch {
namespace {

const std::vector<std::string> switches{"--narrow", "--palette", "--play-demo",
                                        "--empty",  "--loading", "--device-sync"};
const std::vector<std::string> value_flags{"--route", "--palette-query"};

// Puts a program name first, because the parser skips the first word; without it the first flag of
// a test would be lost.
LaunchArgs parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "ambro");
    return parse_launch_args(args, switches, value_flags);
}

TEST(LaunchArgsTest, SwitchesValuesAndSize)
{
    auto none = parse({});
    EXPECT_FALSE(none.any());

    // A value may follow "=" or be the next word, spaces included. The unknown flag is passed over
    // without disturbing the rest.
    auto args = parse({"--narrow", "--route=watch:abc", "--palette-query", "find me", "--size=900x700", "--unknown"});
    EXPECT_TRUE(args.any());
    EXPECT_TRUE(args.has("--narrow"));
    EXPECT_FALSE(args.has("--empty"));
    EXPECT_FALSE(args.has("--unknown"));
    EXPECT_EQ(args.value("--route"), "watch:abc");
    EXPECT_EQ(args.value("--palette-query"), "find me");
    EXPECT_EQ(args.size, (WindowSize{900, 700}));

    // The program name is never a flag; a value flag at the end has no value.
    EXPECT_FALSE(parse_launch_args({"--narrow"}, switches, value_flags).any());
    EXPECT_FALSE(parse({"--route"}).value("--route").has_value());
    // An empty value is still a value.
    EXPECT_EQ(parse({"--route="}).value("--route"), "");
}

TEST(LaunchArgsTest, OnlySaneSizesCount)
{
    // A size that is refused leaves no trace, so any() stays false. Zero, signs, spaces, missing
    // or extra parts and 99999 are refused, while 1x1 is accepted.
    for (const char* bad : {"--size=0x700", "--size=900x", "--size=x700", "--size=900x700x3", "--size=-5x10",
                            "--size=99999x700", "--size=900 x700"}) {
        auto args = parse({bad});
        EXPECT_FALSE(args.size.has_value()) << bad;
        EXPECT_FALSE(args.any()) << bad;
    }
    EXPECT_TRUE(parse({"--size=1x1"}).any());
}

TEST(LaunchArgsTest, ErrorsNameTheirSources)
{
    // The display form joins the messages from the outside in with ": ", and the debug form nests
    // the source.
    LaunchError inner{LaunchError::Kind::RecordOpen, "library.automerge: permission denied", nullptr};
    LaunchError outer{LaunchError::Kind::RecordOpen, "the library could not be opened",
                      std::make_shared<const LaunchError>(inner)};
    EXPECT_EQ(outer.display(), "the library could not be opened: library.automerge: permission denied");
    EXPECT_EQ(outer.debug(),
              "LaunchError { kind: RecordOpenError, message: \"the library could not be opened\", source: LaunchError "
              "{ kind: RecordOpenError, message: \"library.automerge: permission denied\" } }");
}

} // namespace
} // namespace kesto_ui::launch
