#include "kesto_ui/window/persist.hpp"

#include "automerge/fold.hpp"

#include "kesto_locations/locations.hpp"
#include "kesto_runtime/log.hpp"
#include "kesto_safewrite/keep_aside.hpp"
#include "kesto_safewrite/safewrite.hpp"
#include "kesto_safewrite/stale_temporaries.hpp"
#include "kesto_safewrite/update_lock.hpp"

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

// Read as far as this version can: a newer writer's changes it cannot read are left out, and the
// library is then read-only.
constexpr automerge::LoadOptions load_options{.leave_out_unreadable = true};

// How long a save waits for another window's save to end: the loop's saves barely wait (the next
// interval tries again), the last one at quit waits for a slow disk.
constexpr std::chrono::milliseconds loop_patience{50};
constexpr std::chrono::milliseconds quit_patience{2000};

// Why a save was not made: it would write over what this version cannot read of the file, or
// another window was saving it for longer than this save waits.
enum class RecordError { Unmergeable = 1, Busy };

class RecordErrors final : public std::error_category {
public:
    const char* name() const noexcept override { return "kesto_ui::persist"; }
    std::string message(int code) const override
    {
        if (code == static_cast<int>(RecordError::Busy)) return "another Ambro window was saving it";
        return "its file was changed elsewhere in a form this version cannot read";
    }
};

std::error_code record_error(RecordError error)
{
    static const RecordErrors category;
    return {static_cast<int>(error), category};
}

std::error_code unmergeable_file() { return record_error(RecordError::Unmergeable); }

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
        auto loaded = automerge::Document::load(base::as_bytes(*bytes), load_options);
        if (loaded) {
            record.document_ = std::move(*loaded);
            record.saved_heads_ = record.document_.heads();
            record.started_fresh_ = false;
            record.file_digest_ = base::sha256(*bytes);
            if (record.document_.left_out() > 0) {
                // A newer writer's changes this version cannot read: a save would drop them, and
                // what is shown may lack what they hold.
                logger().warn("library file holds changes this version cannot read; left as it is",
                              {kesto_runtime::log::field("left_out", record.document_.left_out())});
                record.read_only_ = true;
                record.notice_ = "Your library was saved by a newer version: what this version can read of it is "
                                 "shown, and the file is left as it is. Changes made here are refused.";
            }
            return record;
        }
        problem = loaded.error().message;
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
    // Its document takes no changes, and the file is not this version's to write.
    if (read_only_) return;
    if (document_.heads() != saved_heads_) save_due_ = true;
    if (!save_due_) return;
    if (last_save_ && now - *last_save_ < save_interval) return;
    (void)save(now, loop_patience);
}

std::optional<Clock::time_point> LibraryRecord::save_deadline() const
{
    if (!save_due_) return std::nullopt;
    if (!last_save_) return Clock::time_point{};
    return *last_save_ + save_interval;
}

std::expected<void, std::error_code> LibraryRecord::flush()
{
    if (read_only_) {
        // Said again as the program ends: nothing tried here is in the file.
        if (document_.refused_writes() > 0)
            logger().warn("changes were refused: this library was saved by a newer version and is read-only here",
                          {kesto_runtime::log::field("refused", document_.refused_writes())});
        return {};
    }
    if (document_.heads() != saved_heads_) save_due_ = true;
    if (!save_due_) return {};
    return save(Clock::now(), quit_patience);
}

std::expected<void, std::error_code> LibraryRecord::take_in_file()
{
    std::error_code error;
    if (!std::filesystem::exists(path_, error)) {
        if (error) return std::unexpected(error);
        return {};
    }
    auto bytes = read_file(path_);
    if (!bytes) {
        logger().warn("library file could not be read before a save",
                      {kesto_runtime::log::field("error", bytes.error())});
        return std::unexpected(unmergeable_file());
    }
    auto digest = base::sha256(*bytes);
    if (digest == file_digest_) return {};
    auto other = automerge::Document::load(base::as_bytes(*bytes), load_options);
    std::expected<void, automerge::Error> merged;
    if (!other) {
        merged = std::unexpected(other.error());
    } else if (other->left_out() > 0) {
        merged = std::unexpected(automerge::Error{automerge::ErrorCode::Unsupported, "it holds unreadable changes"});
    } else {
        merged = document_.merge(*other);
        if (!merged && merged.error().code == automerge::ErrorCode::Unsupported) {
            // The other save carries what this library does not model and this document lacks it:
            // this document's changes go into that one instead.
            merged = other->merge(document_);
            if (merged) {
                other->set_actor(document_.actor());
                document_ = std::move(*other);
            }
        }
    }
    if (!merged) {
        logger().warn("library file changed elsewhere could not be merged; not written over",
                      {kesto_runtime::log::field("error", merged.error().message)});
        return std::unexpected(unmergeable_file());
    }
    logger().info("merged what another window saved to the library file");
    // A map both windows made before they met would show only one window's keys.
    if (auto folded = automerge::fold_concurrent_maps(document_); !folded)
        logger().warn("maps both windows made could not be folded",
                      {kesto_runtime::log::field("error", folded.error().message)});
    file_digest_ = digest;
    return {};
}

std::expected<void, std::error_code> LibraryRecord::save(Clock::time_point now, std::chrono::milliseconds patience)
{
    last_save_ = now;
    // Another window's save between this read and this rename would be written over: saves take turns.
    auto turn = kesto_safewrite::UpdateLock::take(path_, patience);
    if (!turn && turn.error() == std::errc::resource_unavailable_try_again) {
        // Another window is saving right now: not a failure, the next interval merges what it wrote.
        logger().debug("library file is being saved by another window; saving later");
        return std::unexpected(record_error(RecordError::Busy));
    }
    std::expected<void, std::error_code> written;
    if (!turn) written = std::unexpected(turn.error());
    if (written) written = take_in_file();
    auto heads = document_.heads();
    base::Bytes bytes;
    if (written) {
        bytes = document_.save();
        written = kesto_safewrite::write_private(path_, bytes);
    }
    if (!written) {
        // Stays due: the next interval tries again.
        logger().warn("library save failed", {kesto_runtime::log::field("error", written.error().message())});
        save_problem_ = fmt::format("Your library could not be saved ({}). Your changes are kept and saving is "
                                    "tried again.",
                                    written.error().message());
        return std::unexpected(written.error());
    }
    save_problem_.reset();
    file_digest_ = base::sha256(bytes);
    saved_heads_ = std::move(heads);
    save_due_ = false;
    ++saves_;
    return {};
}

} // namespace kesto_ui::persist
