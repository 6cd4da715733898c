// Taking turns at a file through an advisory lock on a file beside it.
#include "kesto_safewrite/update_lock.hpp"

#include "kesto_safewrite/owned_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <utility>

namespace kesto_safewrite {

std::filesystem::path update_lock_path(const std::filesystem::path& file)
{
    std::filesystem::path lock = file;
    lock += ".lock";
    return lock;
}

std::expected<UpdateLock, std::error_code> UpdateLock::take(const std::filesystem::path& file,
                                                            std::chrono::milliseconds patience)
{
    std::error_code error;
    if (file.has_parent_path() && !std::filesystem::exists(file.parent_path(), error)) {
        if (auto folder = ensure_private_folder(file.parent_path()); !folder)
            return std::unexpected(std::make_error_code(std::errc::permission_denied));
    }
    // Neither the folder nor the lock file is reached through a link: the lock is made where the
    // file's own writes go, never somewhere a link points.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const int folder_descriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder_descriptor < 0) return std::unexpected(std::error_code(errno, std::system_category()));
    const std::string name = update_lock_path(file.filename()).string();
    const int descriptor = ::openat(folder_descriptor, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int open_error = errno;
    ::close(folder_descriptor);
    if (descriptor < 0) return std::unexpected(std::error_code(open_error, std::system_category()));
    UpdateLock lock(descriptor);
    auto deadline = std::chrono::steady_clock::now() + patience;
    // A save holds the turn for milliseconds; a short poll keeps the wait bounded without a thread.
    constexpr std::chrono::milliseconds poll{2};
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return std::unexpected(std::error_code(errno, std::system_category()));
        if (std::chrono::steady_clock::now() >= deadline)
            return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
        std::this_thread::sleep_for(poll);
    }
    return lock;
}

UpdateLock::UpdateLock(UpdateLock&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

UpdateLock& UpdateLock::operator=(UpdateLock&& other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

UpdateLock::~UpdateLock()
{
    // Closing the only descriptor of the open file drops its lock.
    if (descriptor_ >= 0) ::close(descriptor_);
}

} // namespace kesto_safewrite
