/*
 * Sweeps the folder of a saved file for left-over temporary files, picked by name, kind and age. A
 * folder that cannot be opened counts as nothing removed.
 */
#include "kesto_safewrite/stale_temporaries.hpp"

#include <string>
#include <system_error>

namespace kesto_safewrite {

std::size_t remove_stale_temporaries(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    // For "list.json" this gives ".list.json.tmp-", the form that the writer in safewrite.cpp
    // uses; the two must change together.
    const std::string prefix = "." + path.filename().string() + ".tmp-";
    const auto cutoff = fs::file_time_type::clock::now() - stale_temporary_age;
    std::error_code error;
    fs::directory_iterator entries(path.parent_path(), error);
    if (error) return 0;
    std::size_t removed = 0;
    for (const fs::directory_entry& entry : entries) {
        if (!entry.path().filename().string().starts_with(prefix)) continue;
        // Links and folders are not what a writer leaves.
        if (!entry.is_symlink(error) && entry.is_regular_file(error) && entry.last_write_time(error) < cutoff &&
            !error && fs::remove(entry.path(), error))
            ++removed;
    }
    return removed;
}

} // namespace kesto_safewrite
