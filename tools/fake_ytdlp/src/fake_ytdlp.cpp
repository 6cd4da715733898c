/*
 * Scripts a fake yt-dlp through files in a temporary directory: the replies are written next to
 * the copied script, and the calls are read back from a log there. Each reply is three files for
 * output, error text and exit code; a conditional one adds a fourth with the text to look for.
 */
#include "fake_ytdlp/fake_ytdlp.hpp"

#include <test_support/files.hpp>

#include <fmt/format.h>

namespace fake_ytdlp {

namespace fs = std::filesystem;

FakeYtDlp::FakeYtDlp()
{
    fs::copy_file(FAKE_YTDLP_SCRIPT, dir_ / "yt-dlp");
    fs::permissions(dir_ / "yt-dlp", fs::perms::owner_all);
    version("2023.03.04\n");
}

std::string FakeYtDlp::program() const { return (dir_ / "yt-dlp").string(); }

void FakeYtDlp::reply(std::string_view stdout_text, std::string_view stderr_text, int exit_code)
{
    write_reply("reply", stdout_text, stderr_text, exit_code);
}

void FakeYtDlp::reply_from(const fs::path& fixture) { reply(test_support::read_file(fixture)); }

void FakeYtDlp::reply_when(std::string_view needle, std::string_view stdout_text, std::string_view stderr_text,
                           int exit_code)
{
    // Counting down, zero-padded: the script's glob tries the newest rule first.
    std::string name = fmt::format("when.{:04}", 9999 - rules_++);
    // The first rule is named when.9999 and the second when.9998, which sorts ahead of it.
    write_reply(name, stdout_text, stderr_text, exit_code);
    test_support::write_file(dir_ / (name + ".needle"), needle);
}

void FakeYtDlp::version(std::string_view stdout_text, int exit_code)
{
    write_reply("version", stdout_text, {}, exit_code);
}

void FakeYtDlp::write_reply(std::string_view name, std::string_view stdout_text, std::string_view stderr_text,
                            int exit_code) const
{
    std::string base(name);
    test_support::write_file(dir_ / (base + ".stdout"), stdout_text);
    test_support::write_file(dir_ / (base + ".stderr"), stderr_text);
    test_support::write_file(dir_ / (base + ".exit"), std::to_string(exit_code));
}

std::vector<std::vector<std::string>> FakeYtDlp::calls() const
{
    std::vector<std::vector<std::string>> calls;
    std::vector<std::string> current;
    std::string arg;
    for (char c : test_support::read_file(dir_ / "argv.log")) {
        // Octal 036 ends an argument and 035 a call, so empty arguments survive; a call cut off
        // before its 035 is dropped. "a", 036, "b", 036, 035 gives one call with a and b.
        if (c == '\036') {
            current.push_back(std::move(arg));
            arg.clear();
        } else if (c == '\035') {
            calls.push_back(std::move(current));
            current.clear();
        } else {
            arg.push_back(c);
        }
    }
    return calls;
}

} // namespace fake_ytdlp
