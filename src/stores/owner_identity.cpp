/*
 * Determines the key that a user's watch history is filed under, and a notice when earlier history
 * cannot be reached. The signing identity's public key comes first, then a key kept in a small
 * file in the data folder, then a random key newly written to that file. When a random key cannot
 * be stored, one derived from the account and host names takes its place, so that it can be found
 * again at the next start. A file that exists is never simply overwritten: an unreadable one is
 * left alone, and a damaged one must be moved aside before a new key is written.
 */
#include "stores/owner_identity.hpp"

#include "stores/history_store.hpp"

#include "base/fnv.hpp"
#include "base/hex.hpp"
#include "base/utf8.hpp"
#include "base/uuid.hpp"
#include "kesto_locations/locations.hpp"
#include "kesto_runtime/log.hpp"
#include "kesto_safewrite/keep_aside.hpp"
#include "kesto_safewrite/owned_file.hpp"
#include "kesto_safewrite/safewrite.hpp"
#include "kesto_safewrite/stale_temporaries.hpp"
#include "kesto_signing/signing.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <expected>
#include <string_view>

namespace ambro {
namespace {

// account_key spells this prefix in its own format string, so the two have to change together. Key
// files already written would no longer pass is_whole_key under another prefix.
constexpr std::string_view key_prefix = "user:";
// A whole key takes 37 bytes, 5 for the prefix and 32 digits; the rest leaves room for surrounding
// blanks.
constexpr std::size_t identity_file_cap = 4096;

// This key is not written to the owner file, so is_whole_key does not apply to it. When no
// identity loads, the caller goes on to the file.
std::optional<std::string> signing_key()
{
    auto identity = kesto_signing::host::load();
    if (!identity) return std::nullopt;
    return fmt::format("{}{}", key_prefix, base::to_hex(identity->public_key));
}

const kesto_runtime::log::Logger& identity_logger()
{
    static const kesto_runtime::log::Logger instance("ambro::owner_identity");
    return instance;
}

// Written keys are the prefix and 32 hex digits. Anything shorter is a truncated file, not a key.
bool is_whole_key(std::string_view text)
{
    if (!text.starts_with(key_prefix)) return false;
    text.remove_prefix(key_prefix.size());
    // Upper-case digits are refused, and so are the 16-digit keys of account_key.
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Editors and copies between systems add line ends (CRLF among them) and blanks around the key.
std::string_view without_surrounding_space(std::string_view text)
{
    constexpr std::string_view space = " \t\r\n\v\f";
    auto first = text.find_first_not_of(space);
    // Blank text has to leave here, because substr throws on npos. Otherwise, for "\nab\r\n",
    // first is 1 and the last kept position 2, so 2 characters remain: "ab".
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The key of the file's text. Earlier runs took a key with a line end as it was spelled: when
// history was kept under that spelling alone, it stays the key.
std::optional<std::string> key_of(std::string_view text, const std::filesystem::path& data_dir)
{
    std::string_view key = without_surrounding_space(text);
    if (!is_whole_key(key)) return std::nullopt;
    if (key != text) {
        std::error_code error;
        // The untrimmed spelling wins only if it has a history and the trimmed one has none; with
        // both present, the trimmed key is used. An existence check that fails counts as no file.
        if (std::filesystem::exists(owner_history_path(data_dir, text), error) &&
            !std::filesystem::exists(owner_history_path(data_dir, key), error))
            return std::string(text);
    }
    return std::string(key);
}

std::expected<std::string, kesto_safewrite::OwnedFileProblem> read_key_file(const std::filesystem::path& path,
                                                                            const std::filesystem::path& data_dir)
{
    using Problem = kesto_safewrite::OwnedFileProblem;
    auto bytes = kesto_safewrite::read_owned_file_classified(
        path, kesto_safewrite::OwnedFileRead{
                  .max_bytes = identity_file_cap, .expected = std::nullopt, .enforce_private_mode = false});
    if (!bytes) return std::unexpected(bytes.error());
    std::string_view text = base::as_text(*bytes);
    // Empty and malformed files get a kind other than Unreadable, which sends
    // compute_owner_identity down the path that moves the file aside.
    if (text.empty()) return std::unexpected(Problem{Problem::Kind::Untrusted, "empty"});
    auto key = key_of(text, data_dir);
    if (!key) return std::unexpected(Problem{Problem::Kind::Untrusted, "not a whole key"});
    return std::move(*key);
}

// The newest copy of a damaged key file kept aside beside it, while the user has not removed it.
std::optional<std::filesystem::path> kept_copy(const std::filesystem::path& path)
{
    // Has to match the names keep_aside gives. The newest is chosen by comparing names as text,
    // not by file times, so the suffixes must sort by age.
    const std::string prefix = path.filename().string() + ".corrupt-";
    std::optional<std::filesystem::path> newest;
    std::error_code error;
    // A folder that cannot be opened yields no copy, and an error midway ends the search with the
    // best match so far. Nothing is thrown.
    for (std::filesystem::directory_iterator it(path.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && (!newest || name > newest->filename().string())) newest = it->path();
    }
    return newest;
}

std::optional<std::string> text_variable(const char* name)
{
    const char* value = std::getenv(name);
    // Text that is not valid UTF-8 counts as unset, while an empty value counts as set.
    if (value == nullptr || !base::utf8::is_valid(value)) return std::nullopt;
    return std::string(value);
}

// The same account and host give the same key at each start without storing anything. With "a" and
// "b", the text "a@b" is hashed and padded to 16 hex digits. Only when both names are empty is the
// random key returned, which differs from run to run.
std::string account_key(std::string fresh)
{
    std::string account = text_variable("USER").value_or(text_variable("USERNAME").value_or(""));
    std::string host = text_variable("HOSTNAME").value_or("");
    std::string joined = fmt::format("{}@{}", account, host);
    if (joined == "@") return fresh;
    return fmt::format("user:{:016x}", base::fnv1a_64(joined));
}

} // namespace

std::filesystem::path owner_identity_path(const std::filesystem::path& data_dir)
{
    return data_dir / "kesto" / "ambro" / "history-owner";
}

OwnerIdentity compute_owner_identity(const std::optional<std::filesystem::path>& data_dir)
{
    namespace log = kesto_runtime::log;
    // A signing key ends the search before the owner file is looked at or touched.
    if (auto key = signing_key()) return {*key, std::nullopt};
    std::string fresh = fmt::format("{}{}", key_prefix, base::uuid::v4_simple());
    if (!data_dir) return {account_key(std::move(fresh)), std::nullopt};
    const std::filesystem::path path = owner_identity_path(*data_dir);
    // Writers killed mid-save leave their temporary files; nothing else removes them.
    kesto_safewrite::remove_stale_temporaries(path);
    std::error_code error;
    // The link itself is examined, so a dangling link counts as present instead of being written
    // over. A status that cannot be determined also goes to the reading branch.
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found) {
        auto key = read_key_file(path, *data_dir);
        if (key) {
            OwnerIdentity identity{std::move(*key), std::nullopt};
            // Tests only whether a copy is there, so the notice comes back at each start until the
            // copy is gone.
            if (auto kept = kept_copy(path))
                identity.notice =
                    fmt::format("Your earlier watch history is hidden: its owner file was damaged and kept "
                                "as {}. Repair it and put it back as {} to see that history again, or "
                                "delete it to hide this notice.",
                                kept->filename().string(), path.filename().string());
            return identity;
        }
        if (key.error().kind == kesto_safewrite::OwnedFileProblem::Kind::Unreadable) {
            // The file may hold the right key: a new owner would hide its history for good.
            identity_logger().warn("history owner file could not be read", {log::field("error", key.error().text)});
            // The only return that sets the third member to true, together with the notice that
            // new history is not kept.
            return {account_key(std::move(fresh)),
                    fmt::format("Your watch history could not be opened: its owner file {} could not be read ({}). "
                                "Nothing was changed, and new history is not kept until the file can be read again.",
                                path.string(), key.error().text),
                    true};
        }
        const std::string& problem = key.error().text;
        // The move must come before write_private below, which puts the new key at this same path.
        auto kept = kesto_safewrite::keep_aside(path);
        if (!kept) {
            // The old key may still be recovered from the file: never write over it.
            identity_logger().warn("history owner file could not be read nor moved aside",
                                   {log::field("problem", problem), log::field("error", kept.error().message())});
            return {account_key(std::move(fresh)),
                    fmt::format("Your watch history could not be opened: the file {} is damaged ({}) and could "
                                "not be moved aside. New history is not kept with it.",
                                path.filename().string(), problem)};
        }
        identity_logger().warn("history owner file could not be read; kept aside and started a new owner",
                               {log::field("problem", problem), log::field("kept", kept->filename().string())});
        std::string notice = fmt::format("Your earlier watch history is hidden: its owner file was damaged ({}) "
                                         "and was kept as {}. New history is kept under a new owner.",
                                         problem, kept->filename().string());
        // The random key becomes the owner only once it is on disk. Otherwise the next start would
        // make a different one and lose sight of the history kept meanwhile, so the account key is
        // used.
        if (kesto_safewrite::write_private(path, base::as_bytes(fresh))) return {fresh, std::move(notice)};
        return {account_key(std::move(fresh)), std::move(notice)};
    }
    if (kesto_safewrite::write_private(path, base::as_bytes(fresh))) return {fresh, std::nullopt};
    return {account_key(std::move(fresh)), std::nullopt};
}

const OwnerIdentity& load_owner_identity()
{
    // Computed once per process, because computing can move and write files. Callers share one
    // key, and a file repaired while the program runs is noticed at the next start.
    static const OwnerIdentity identity = compute_owner_identity(kesto_locations::data_dir());
    return identity;
}

} // namespace ambro
