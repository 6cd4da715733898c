#pragma once

// A turn at a file that is read, merged and written again, taken by every window that saves it.

#include <chrono>
#include <expected>
#include <filesystem>
#include <system_error>

namespace kesto_safewrite {

// How long a writer off the frame loop waits for another window's save of the same file.
inline constexpr std::chrono::milliseconds background_patience{2000};

// Holds an exclusive advisory lock on "<file>.lock" beside the file, from `take` until it is dropped.
// Without it, a save landing between another window's read and its rename would be written over.
// The lock file is never removed: removing it would let two writers hold locks on different files.
class UpdateLock {
public:
    // Waits up to `patience` for the turn; `std::errc::resource_unavailable_try_again` when another
    // writer still holds it. Missing parent folders are created (0700), as a write would.
    static std::expected<UpdateLock, std::error_code> take(const std::filesystem::path& file,
                                                           std::chrono::milliseconds patience);

    UpdateLock(UpdateLock&& other) noexcept;
    UpdateLock& operator=(UpdateLock&& other) noexcept;
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;
    ~UpdateLock();

private:
    explicit UpdateLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;
};

// Where the lock of `file` lives.
std::filesystem::path update_lock_path(const std::filesystem::path& file);

} // namespace kesto_safewrite
