/*
 * Swaps the process-wide file size limit and SIGXFSZ action for one scope, aborting if setup
 * fails. The signal is ignored before the cap applies and restored after it is lifted, since its
 * default action kills the process.
 */
#include "test_support/file_size_limit.hpp"

#include <cstdlib>

namespace test_support {

ScopedFileSizeLimit::ScopedFileSizeLimit(std::size_t bytes)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (::sigaction(SIGXFSZ, &ignore, &old_action_) != 0) std::abort();
    if (::getrlimit(RLIMIT_FSIZE, &old_limit_) != 0) std::abort();
    rlimit capped = old_limit_;
    // Only the soft limit moves; the hard one stays, so the old value can be restored without
    // privileges.
    capped.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &capped) != 0) std::abort();
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &old_limit_);
    ::sigaction(SIGXFSZ, &old_action_, nullptr);
}

} // namespace test_support
