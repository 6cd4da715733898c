/*
 * Moves a file to a stamped name beside it and answers that name, letting the rename itself find
 * out whether the name is free.
 */
#include "kesto_safewrite/keep_aside.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace kesto_safewrite {

std::expected<std::filesystem::path, std::error_code> keep_aside(const std::filesystem::path& path)
{
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = path.string() + ".corrupt-" + stamp;
    // The bare stamp is tried first, then "-2" and "-3". Only EEXIST goes round again; a missing
    // source, say, ends the loop with ENOENT.
    for (int n = 1;; ++n) {
        std::filesystem::path candidate = n == 1 ? base : base + "-" + std::to_string(n);
        // A plain rename would replace a copy kept earlier in the same second.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) return candidate;
        if (errno != EEXIST) return std::unexpected(std::error_code(errno, std::generic_category()));
    }
}

} // namespace kesto_safewrite
