/*
 * Small helpers that read, write and inspect fixture files by path.
 */
#include "test_support/files.hpp"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace test_support {

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open yields no characters, so a missing file and an empty one look
    // alike.
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::filesystem::path& path, std::string_view bytes)
{
    // A bare file name has no parent to create.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

mode_t mode_of(const std::filesystem::path& path)
{
    struct stat info {};
    // A failed lstat gives 0, the same as a file with no permission bits.
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

} // namespace test_support
