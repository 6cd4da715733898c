#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace test_support {

// Caps the size of files this process writes (RLIMIT_FSIZE) with SIGXFSZ ignored, so a write past
// the cap fails with EFBIG: a full disk, reproducible even as root. Restores both on scope exit.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(std::size_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit old_limit_{};
    struct sigaction old_action_ {};
};

} // namespace test_support
