#include "kesto_safewrite/keep_previous.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

namespace kesto_safewrite {
namespace {

std::unexpected<std::error_code> failure(int code)
{
    return std::unexpected(std::error_code(code, std::generic_category()));
}

// Where hard links are not to be had, the bytes are copied.
WriteResult copy_to(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in) return failure(errno ? errno : EIO);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return failure(EIO);
    return write_private(to, base::as_bytes(bytes));
}

} // namespace

std::filesystem::path previous_path(const std::filesystem::path& path)
{
    return path.parent_path() / (path.filename().string() + ".previous");
}

WriteResult write_private_keeping_previous(const std::filesystem::path& path, base::ByteView bytes)
{
    const std::filesystem::path previous = previous_path(path);
    const std::filesystem::path staged = path.parent_path() / ("." + path.filename().string() + ".previous-staged");
    struct ::stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return failure(errno);
        return write_private(path, bytes);
    }
    // Only a file's contents are kept; whatever else is in the way fails the write below.
    if (!S_ISREG(info.st_mode)) return write_private(path, bytes);
    // A second name for the file as it is, renamed over the old copy in one step: the previous
    // copy is whole at every moment, and no bytes are copied.
    ::unlink(staged.c_str());
    if (::link(path.c_str(), staged.c_str()) == 0) {
        if (::rename(staged.c_str(), previous.c_str()) != 0) {
            int code = errno;
            ::unlink(staged.c_str());
            return failure(code);
        }
    } else if (errno == EPERM || errno == EXDEV || errno == EOPNOTSUPP || errno == EMLINK) {
        if (auto copied = copy_to(path, previous); !copied) return copied;
    } else {
        return failure(errno);
    }
    return write_private(path, bytes);
}

} // namespace kesto_safewrite
