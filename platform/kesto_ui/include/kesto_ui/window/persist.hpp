#pragma once

#include "automerge/document.hpp"
#include "base/sha256.hpp"

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

// The shared library document on disk: loaded at launch, saved atomically and privately after
// changes (at most about once a second) and at exit. Each save first merges in what another window
// saved to the file meanwhile, so that neither window's changes are lost.
namespace kesto_ui::persist {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds save_interval{1000};

struct RecordOpenError {
    std::string message;
};

// `$XDG_DATA_HOME/kesto/<program>/library.automerge` (or under ~/.local/share); none without a home.
std::optional<std::filesystem::path> library_path(std::string_view program);

class LibraryRecord {
public:
    const std::filesystem::path& path() const { return path_; }
    automerge::Document& document() { return document_; }
    const automerge::Document& document() const { return document_; }

    // Set once when an unreadable file was moved aside and a fresh library started, or left as it is.
    std::optional<std::string> take_notice() { return std::exchange(notice_, std::nullopt); }
    // The file holds what this version cannot read: the document shows what it can and refuses every
    // change (the refusal says so), and the file is never written.
    bool read_only() const { return read_only_; }
    const std::optional<std::filesystem::path>& kept_aside() const { return kept_aside_; }
    // The document did not come from the file: there was none, or it was kept aside.
    bool started_fresh() const { return started_fresh_; }

    // Called after anything may have changed the document: saves when it changed and the last
    // save is at least `save_interval` old, else remembers that a save is due.
    void note_changes(Clock::time_point now);
    // When the loop must wake to write a due save; none when nothing is due.
    std::optional<Clock::time_point> save_deadline() const;
    // Writes now when the document differs from the file (at exit, at a deadline).
    std::expected<void, std::error_code> flush();
    std::size_t saves() const { return saves_; }
    // Why the last save failed, for the user, until a save succeeds; the changes stay in memory
    // and saving is tried again at every interval and at exit.
    const std::optional<std::string>& save_problem() const { return save_problem_; }

private:
    friend std::expected<LibraryRecord, RecordOpenError> open(const std::filesystem::path& path);
    std::expected<void, std::error_code> save(Clock::time_point now, std::chrono::milliseconds patience);
    std::expected<void, std::error_code> take_in_file();

    std::filesystem::path path_;
    automerge::Document document_;
    automerge::Heads saved_heads_;
    std::optional<std::string> notice_;
    std::optional<std::string> save_problem_;
    std::optional<std::filesystem::path> kept_aside_;
    std::optional<Clock::time_point> last_save_;
    // The file's bytes as this record last read or wrote them: other bytes are another window's save.
    std::optional<base::Sha256Digest> file_digest_;
    bool save_due_ = false;
    bool started_fresh_ = true;
    bool read_only_ = false;
    std::size_t saves_ = 0;
};

// Loads the record at `path`. A missing file starts an empty library. A document of another or a
// newer writer is read as far as this version models it and carried through its saves; one with
// changes it cannot read is shown as far as it can be read and left as it is, read-only, with a
// notice. A file that cannot be read as a document is renamed aside with a time suffix (never
// overwritten) and a fresh library starts with a notice. Fails only when the unreadable file cannot
// be moved out of the way.
std::expected<LibraryRecord, RecordOpenError> open(const std::filesystem::path& path);

} // namespace kesto_ui::persist
