#include "stores/owner_identity.hpp"


#include "base/fnv.hpp"
#include "base/hex.hpp"
#include "base/utf8.hpp"
#include "base/uuid.hpp"
#include "kesto_locations/locations.hpp"
#include "kesto_runtime/log.hpp"
#include "kesto_safewrite/keep_aside.hpp"
#include "kesto_safewrite/owned_file.hpp"
#include "kesto_safewrite/safewrite.hpp"
#include "kesto_signing/signing.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <expected>
#include <string_view>

namespace ambro {
namespace {

constexpr std::string_view key_prefix = "user:";
constexpr std::size_t identity_file_cap = 4096;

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

// Written keys are the prefix and 32 hex digits; a trailing line end from an editor is kept as
// part of the key. Anything shorter is a truncated file, not a key.
bool is_whole_key(std::string_view text)
{
    if (text.ends_with('\n')) text.remove_suffix(1);
    if (!text.starts_with(key_prefix)) return false;
    text.remove_prefix(key_prefix.size());
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::expected<std::string, std::string> read_key_file(const std::filesystem::path& path)
{
    auto bytes = kesto_safewrite::read_owned_file(
        path, kesto_safewrite::OwnedFileRead{.max_bytes = identity_file_cap, .expected = std::nullopt, .enforce_private_mode = false});
    if (!bytes) return std::unexpected(bytes.error());
    std::string text(base::as_text(*bytes));
    if (text.empty()) return std::unexpected(std::string("empty"));
    if (!is_whole_key(text)) return std::unexpected(std::string("not a whole key"));
    return text;
}

std::optional<std::string> text_variable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || !base::utf8::is_valid(value)) return std::nullopt;
    return std::string(value);
}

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
    if (auto key = signing_key()) return {*key, std::nullopt};
    std::string fresh = fmt::format("{}{}", key_prefix, base::uuid::v4_simple());
    if (!data_dir) return {account_key(std::move(fresh)), std::nullopt};
    const std::filesystem::path path = owner_identity_path(*data_dir);
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found) {
        auto key = read_key_file(path);
        if (key) return {*key, std::nullopt};
        namespace log = kesto_runtime::log;
        auto kept = kesto_safewrite::keep_aside(path);
        if (!kept) {
            // The old key may still be recovered from the file: never write over it.
            identity_logger().warn("history owner file could not be read nor moved aside",
                          {log::field("problem", key.error()), log::field("error", kept.error().message())});
            return {account_key(std::move(fresh)),
                    fmt::format("Your watch history could not be opened: the file {} is damaged ({}) and could "
                                "not be moved aside. New history is not kept with it.",
                                path.filename().string(), key.error())};
        }
        identity_logger().warn("history owner file could not be read; kept aside and started a new owner",
                      {log::field("problem", key.error()), log::field("kept", kept->filename().string())});
        std::string notice = fmt::format("Your earlier watch history is hidden: its owner file was damaged ({}) "
                                         "and was kept as {}. New history is kept under a new owner.",
                                         key.error(), kept->filename().string());
        if (kesto_safewrite::write_private(path, base::as_bytes(fresh))) return {fresh, std::move(notice)};
        return {account_key(std::move(fresh)), std::move(notice)};
    }
    if (kesto_safewrite::write_private(path, base::as_bytes(fresh))) return {fresh, std::nullopt};
    return {account_key(std::move(fresh)), std::nullopt};
}

const OwnerIdentity& load_owner_identity()
{
    static const OwnerIdentity identity = compute_owner_identity(kesto_locations::data_dir());
    return identity;
}

} // namespace ambro
