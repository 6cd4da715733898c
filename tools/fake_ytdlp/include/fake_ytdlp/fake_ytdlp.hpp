#pragma once

#include <test_support/temp_dir.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fake_ytdlp {

// A private copy of the fake yt-dlp script with its scripted replies and the argv of every call.
class FakeYtDlp {
public:
    FakeYtDlp();

    // The path to hand to the backend as its program.
    std::string program() const;

    // What every call but --version prints and exits with.
    void reply(std::string_view stdout_text, std::string_view stderr_text = {}, int exit_code = 0);
    void reply_from(const std::filesystem::path& fixture);
    // What a call prints and exits with when one of its arguments contains `needle`; the newest
    // matching rule wins, and any rule wins over the plain reply.
    void reply_when(std::string_view needle, std::string_view stdout_text, std::string_view stderr_text = {},
                    int exit_code = 0);
    // What --version prints and exits with.
    void version(std::string_view stdout_text, int exit_code = 0);

    // Each call's arguments, in call order.
    std::vector<std::vector<std::string>> calls() const;

private:
    void write_reply(std::string_view name, std::string_view stdout_text, std::string_view stderr_text,
                     int exit_code) const;

    test_support::TempDir dir_;
    int rules_ = 0;
};

} // namespace fake_ytdlp
