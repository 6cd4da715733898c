// libcurl, GStreamer, libsecret and the JPEG and WebP decoders are opened on first use, after the
// window's first frame: the dynamic loader must not map them (nor the dozens of libraries they
// bring) before `main`. Nor libcrypto, which only libcurl needs: the documents' digests are libsodium's.
#include "test_support/child_process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* opened_on_first_use[] = {"libcurl",      "libgst",  "libsecret",
                                               "libturbojpeg", "libwebp", "libcrypto"};

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The libraries the program's dynamic section names, from `readelf -d`: "(NEEDED) ... [libc.so.6]".
std::vector<std::string> needed_libraries(const std::string& readelf)
{
    std::vector<std::string> needed;
    for (const std::string& line : lines_of(test_support::tool(readelf, {"--dynamic", "--wide", AMBRO_PROGRAM}))) {
        auto open = line.find('[', line.find("(NEEDED)"));
        auto close = line.find(']', open);
        if (line.find("(NEEDED)") != std::string::npos && close != std::string::npos)
            needed.push_back(line.substr(open + 1, close - open - 1));
    }
    return needed;
}

// Every library the loader maps for the program before `main`, from `ldd`: "\tlibc.so.6 => /lib/...".
std::vector<std::string> mapped_libraries(const std::string& ldd)
{
    std::vector<std::string> mapped;
    for (const std::string& line : lines_of(test_support::tool(ldd, {AMBRO_PROGRAM}))) {
        auto arrow = line.find(" => ");
        if (arrow == std::string::npos) continue;
        auto start = line.find_first_not_of(" \t");
        mapped.push_back(line.substr(start, arrow - start));
    }
    return mapped;
}

TEST(LinkedLibraries, TheProgramNamesNoLibraryItOpensOnFirstUse)
{
    auto readelf = test_support::find_program("readelf");
    auto ldd = test_support::find_program("ldd");
    if (!readelf || !ldd) {
        if (test_support::on_ci()) FAIL() << "readelf (binutils) and ldd (libc-bin) are required";
        GTEST_SKIP() << "readelf or ldd is not installed";
    }
    struct Source {
        const char* how;
        std::vector<std::string> libraries;
    };
    const Source sources[] = {{"its dynamic section names", needed_libraries(*readelf)},
                              {"the loader maps for it", mapped_libraries(*ldd)}};
    for (const Source& source : sources) {
        const auto& libraries = source.libraries;
        ASSERT_NE(std::find(libraries.begin(), libraries.end(), "libc.so.6"), libraries.end())
            << "nothing read of what " << source.how << ": " << ::testing::PrintToString(libraries);
        for (const std::string& library : libraries) {
            for (const char* prefix : opened_on_first_use)
                EXPECT_NE(library.rfind(prefix, 0), 0u) << source.how << " " << library;
        }
    }
}

} // namespace
