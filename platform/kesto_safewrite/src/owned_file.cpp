/*
 * Reads files that must belong to the current user, up to a size limit, and makes folders private
 * to their owner. The classified reader opens the path once and asks the rest of that descriptor,
 * so the checks and the bytes concern one file even when the path is replaced meanwhile. The check
 * of type, owner and size stands apart, for callers that hold a stat result of their own.
 */
#include "kesto_safewrite/owned_file.hpp"

#include "base/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace kesto_safewrite {
namespace {

using Descriptor = base::UniqueFd;

std::string errno_text(int error) { return std::system_category().message(error); }

// The problem with the file at `path`, naming the file by its name: one reader serves every file.
std::string named(const std::filesystem::path& path, std::string_view problem)
{
    return path.filename().string() + " " + std::string(problem);
}

} // namespace

std::expected<void, std::string> check_owned_regular(const struct ::stat& info, std::size_t max_bytes)
{
    if (!S_ISREG(info.st_mode)) return std::unexpected("is not a regular file");
    if (info.st_uid != ::geteuid()) return std::unexpected("is not owned by the current user");
    // The sign is tested first, since a negative size would become a huge number in the cast. A
    // size equal to the limit passes.
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > max_bytes)
        return std::unexpected("exceeds its size limit");
    return {};
}

std::expected<base::Bytes, OwnedFileProblem> read_owned_file_classified(const std::filesystem::path& path,
                                                                        const OwnedFileRead& how)
{
    using Kind = OwnedFileProblem::Kind;
    auto failed = [](Kind kind, std::string text) { return std::unexpected(OwnedFileProblem{kind, std::move(text)}); };
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so the check for a
    // regular file can turn it away instead of waiting here.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    // O_NOFOLLOW answers a link at the path with ELOOP.
    if (fd.get() < 0) return failed(errno == ELOOP ? Kind::Untrusted : Kind::Unreadable, errno_text(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return failed(Kind::Unreadable, errno_text(errno));
    if (auto checked = check_owned_regular(info, how.max_bytes); !checked)
        return failed(Kind::Untrusted, named(path, checked.error()));
    // Device and inode together identify a file, so a mismatch means the path now leads to another
    // file than the one the caller expected.
    if (how.expected && *how.expected != FileIdentity{info.st_dev, info.st_ino})
        return failed(Kind::Untrusted, named(path, "changed while opening"));
    if (how.enforce_private_mode && (info.st_mode & 0777) != 0600) {
        struct stat after {};
        // The mode is read back because a file system may accept the change without keeping it.
        if (::fchmod(fd.get(), 0600) != 0 || ::fstat(fd.get(), &after) != 0 || (after.st_mode & 0777) != 0600)
            return failed(Kind::Unreadable, named(path, "could not be made private to its owner"));
    }
    // One byte past the cap tells a file that grew after the check from one that fits.
    base::Bytes bytes(how.max_bytes + 1);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failed(Kind::Unreadable, errno_text(errno));
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    // With a limit of 4 the buffer holds 5 bytes: filling 4 passes, filling the fifth fails.
    if (filled > how.max_bytes) return failed(Kind::Untrusted, named(path, "grew past its size limit while read"));
    bytes.resize(filled);
    return bytes;
}

std::expected<base::Bytes, std::string> read_owned_file(const std::filesystem::path& path, const OwnedFileRead& how)
{
    auto bytes = read_owned_file_classified(path, how);
    if (!bytes) return std::unexpected(std::move(bytes.error().text));
    return std::move(*bytes);
}

std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected(error.message());
    // A link as the last part of the path fails here, and the mode is then set on the folder that
    // was opened, whether new or old.
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(errno_text(errno));
    if (::fchmod(fd.get(), 0700) != 0) return std::unexpected(errno_text(errno));
    return {};
}

} // namespace kesto_safewrite
