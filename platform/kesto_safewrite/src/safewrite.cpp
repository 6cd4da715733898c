/*
 * Saves a file so that a reader finds either the old contents or the new, not a mixture. Missing
 * parent folders are made first, then the bytes go to a randomly named temporary file in the same
 * folder, which is renamed over the target. The order carries the promise: the bytes are synced
 * before the rename, and the folder after it. Until the rename succeeds, a failure leaves the
 * target as it was.
 */
#include "kesto_safewrite/safewrite.hpp"

#include "base/hex.hpp"
#include "base/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>
#include <utility>

namespace kesto_safewrite {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

using Fd = base::UniqueFd;

WriteResult sync_folder(const std::filesystem::path& dir)
{
    // A bare file name has an empty parent path, which stands for the current folder.
    Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(last_error());
    if (::fsync(fd.get()) != 0) return std::unexpected(last_error());
    return {};
}

WriteResult create_parents(const std::filesystem::path& dir)
{
    if (dir.empty()) return {};
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return {};
        return std::unexpected(std::make_error_code(std::errc::not_a_directory));
    }
    if (errno != ENOENT) return std::unexpected(last_error());
    // Parents are made from the outside in: for "a/b" with neither present, "a" is made and synced
    // before "b". The comparison stops the recursion at the root, which is its own parent.
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        if (auto made = create_parents(dir.parent_path()); !made) return made;
    }
    if (::mkdir(dir.c_str(), 0700) != 0) {
        // Another writer may make the folder between the stat and this call, which serves just as
        // well.
        if (errno == EEXIST) return {};
        return std::unexpected(last_error());
    }
    // The new folder's entry must reach the disk before a file inside it can count as saved.
    return sync_folder(dir.parent_path());
}

std::expected<std::string, std::error_code> random_suffix()
{
    // The random device reports failure by throwing; here that becomes an error value like the
    // others.
    try {
        std::random_device device;
        std::array<std::uint8_t, 8> bytes{};
        for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
        return base::to_hex(bytes);
    } catch (const std::system_error& error) {
        return std::unexpected(error.code());
    } catch (const std::exception&) {
        return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
}

WriteResult write_all(int fd, base::ByteView bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        // A write may take fewer bytes than offered, so the view moves past those taken and the
        // loop offers the rest.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

// Writes and syncs the temporary file; the caller removes it on failure.
WriteResult fill_temp(const std::filesystem::path& temp, base::ByteView bytes, mode_t mode)
{
    // O_EXCL refuses a name that already exists, so two writers cannot fill the same temporary
    // file.
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777));
    if (fd.get() < 0) return std::unexpected(last_error());
    // The umask may have narrowed the mode given to open; set it exactly on the descriptor.
    if (::fchmod(fd.get(), mode & 07777) != 0) return std::unexpected(last_error());
    if (auto written = write_all(fd.get(), bytes); !written) return written;
    if (::fsync(fd.get()) != 0) return std::unexpected(last_error());
    // release keeps the destructor from closing the descriptor a second time, while an error from
    // close still reaches the caller.
    if (::close(fd.release()) != 0) return std::unexpected(last_error());
    return {};
}

} // namespace

WriteResult write_creating_parent_with_mode(const std::filesystem::path& path, base::ByteView bytes, mode_t mode)
{
    if (!path.has_filename()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    std::filesystem::path dir = path.parent_path();
    if (auto made = create_parents(dir); !made) return made;

    auto suffix = random_suffix();
    if (!suffix) return std::unexpected(suffix.error());
    std::filesystem::path temp = dir / ("." + path.filename().string() + ".tmp-" + *suffix);
    auto result = fill_temp(temp, bytes, mode);
    // rename replaces a link at the target instead of writing through it.
    if (result && ::rename(temp.c_str(), path.c_str()) != 0) result = std::unexpected(last_error());
    if (!result) {
        ::unlink(temp.c_str());
        return result;
    }
    // An error from here is reported although the new contents already stand at the path.
    return sync_folder(dir);
}

WriteResult write_private(const std::filesystem::path& path, base::ByteView bytes)
{
    return write_creating_parent_with_mode(path, bytes, 0600);
}

} // namespace kesto_safewrite
