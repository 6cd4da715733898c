#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

// The whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Creates missing parents, then writes the bytes (plainly, not atomically: fixtures only).
void write_file(const std::filesystem::path& path, std::string_view bytes);
// Permission bits of the path itself (a link is not followed).
mode_t mode_of(const std::filesystem::path& path);

} // namespace test_support
