#include "kesto_ui/persist.hpp"

#include "kesto_locations/locations.hpp"
#include "kesto_runtime/log.hpp"
#include "kesto_safewrite/keep_aside.hpp"
#include "kesto_safewrite/safewrite.hpp"
#include "kesto_safewrite/stale_temporaries.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

namespace kesto_ui::persist {
namespace {

const kesto_runtime::log::Logger& logger()
{
    static const kesto_runtime::log::Logger instance("kesto_ui::persist");
    return instance;
}

// Larger files are not read into memory; the document loader caps what it inflates as well.
constexpr std::uintmax_t max_record_bytes = std::uintmax_t{64} << 20;

std::expected<std::string, std::string> read_file(const std::filesystem::path& path)
{
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error) return std::unexpected(error.message());
    if (size > max_record_bytes) return std::unexpected(fmt::format("larger than {} bytes", max_record_bytes));
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(std::string("cannot be opened"));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::unexpected(std::string("read failed"));
    return bytes;
}

} // namespace

std::optional<std::filesystem::path> library_path(std::string_view program)
{
    auto data = kesto_locations::data_dir();
    if (!data) return std::nullopt;
    return *data / "kesto" / std::string(program) / "library.automerge";
}

std::expected<LibraryRecord, RecordOpenError> open(const std::filesystem::path& path)
{
    LibraryRecord record;
    record.path_ = path;
    // Writers killed mid-save leave their temporary files; nothing else removes them.
    kesto_safewrite::remove_stale_temporaries(path);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        if (error) return std::unexpected(RecordOpenError{fmt::format("{}: {}", path.string(), error.message())});
        record.saved_heads_ = record.document_.heads();
        return record;
    }
    auto bytes = read_file(path);
    std::string problem;
    if (bytes) {
        auto loaded = automerge::Document::load(base::as_bytes(*bytes));
        if (loaded) {
            record.document_ = std::move(*loaded);
            record.saved_heads_ = record.document_.heads();
            record.started_fresh_ = false;
            return record;
        }
        problem = loaded.error().message;
        if (loaded.error().code == automerge::ErrorCode::Unsupported) {
            // A newer or another writer's document: whole, but more than this version can carry.
            // Starting afresh would present an empty library as the user's.
            logger().warn("library file holds what this version cannot read; left as it is",
                          {kesto_runtime::log::field("problem", problem)});
            record.read_only_ = true;
            record.notice_ = "Your library was written by a newer version or another program, in a form this version "
                             "cannot read. It was left as it is; changes made now are not saved.";
            record.saved_heads_ = record.document_.heads();
            return record;
        }
    } else {
        problem = bytes.error();
    }
    auto kept = kesto_safewrite::keep_aside(path);
    if (!kept) {
        // Starting fresh would overwrite the only copy at the next save.
        return std::unexpected(RecordOpenError{fmt::format("{} could not be read ({}) nor moved aside: {}",
                                                           path.string(), problem, kept.error().message())});
    }
    const std::filesystem::path& aside = *kept;
    logger().warn(
        "library file could not be read; kept aside and started fresh",
        {kesto_runtime::log::field("problem", problem), kesto_runtime::log::field("kept", aside.filename().string())});
    record.kept_aside_ = aside;
    record.notice_ = fmt::format("Your library could not be read and was reset. The old file was kept as {}.",
                                 aside.filename().string());
    record.saved_heads_ = record.document_.heads();
    // The fresh library exists on disk from the start.
    record.save_due_ = true;
    return record;
}

void LibraryRecord::note_changes(Clock::time_point now)
{
    if (document_.heads() != saved_heads_) save_due_ = true;
    if (!save_due_) return;
    if (last_save_ && now - *last_save_ < save_interval) return;
    (void)save(now);
}

std::optional<Clock::time_point> LibraryRecord::save_deadline() const
{
    if (!save_due_) return std::nullopt;
    if (!last_save_) return Clock::time_point{};
    return *last_save_ + save_interval;
}

std::expected<void, std::error_code> LibraryRecord::flush()
{
    if (document_.heads() != saved_heads_) save_due_ = true;
    if (!save_due_) return {};
    return save(Clock::now());
}

std::expected<void, std::error_code> LibraryRecord::save(Clock::time_point now)
{
    auto heads = document_.heads();
    last_save_ = now;
    if (read_only_) {
        // The file is not this version's to write; the user was told so when it opened.
        saved_heads_ = std::move(heads);
        save_due_ = false;
        return {};
    }
    auto bytes = document_.save();
    auto written = kesto_safewrite::write_private(path_, bytes);
    if (!written) {
        // Stays due: the next interval tries again.
        logger().warn("library save failed", {kesto_runtime::log::field("error", written.error().message())});
        save_problem_ = fmt::format("Your library could not be saved ({}). Your changes are kept and saving is "
                                    "tried again.",
                                    written.error().message());
        return std::unexpected(written.error());
    }
    save_problem_.reset();
    saved_heads_ = std::move(heads);
    save_due_ = false;
    ++saves_;
    return {};
}

} // namespace kesto_ui::persist
