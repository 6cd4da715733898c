#include "stores/owner_identity.hpp"


#include "base/fnv.hpp"
#include "base/hex.hpp"
#include "base/utf8.hpp"
#include "base/uuid.hpp"
#include "kesto_locations/locations.hpp"
#include "kesto_safewrite/owned_file.hpp"
#include "kesto_safewrite/safewrite.hpp"
#include "kesto_signing/signing.hpp"

#include <fmt/format.h>

#include <cstdlib>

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

std::optional<std::string> read_key_file(const std::filesystem::path& path)
{
    auto bytes = kesto_safewrite::read_owned_file(
        path, kesto_safewrite::OwnedFileRead{.max_bytes = identity_file_cap, .expected = std::nullopt, .enforce_private_mode = false});
    if (!bytes) return std::nullopt;
    std::string text(base::as_text(*bytes));
    if (!base::utf8::is_valid(text) || !text.starts_with(key_prefix) || text.size() < key_prefix.size() + 1)
        return std::nullopt;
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

std::string compute_owner_identity(const std::optional<std::filesystem::path>& data_dir)
{
    if (auto key = signing_key()) return *key;
    std::string fresh = fmt::format("{}{}", key_prefix, base::uuid::v4_simple());
    if (!data_dir) return account_key(std::move(fresh));
    const std::filesystem::path path = owner_identity_path(*data_dir);
    if (auto key = read_key_file(path)) return *key;
    if (kesto_safewrite::write_private(path, base::as_bytes(fresh))) return fresh;
    return account_key(std::move(fresh));
}

const std::string& load_owner_identity()
{
    static const std::string key = compute_owner_identity(kesto_locations::data_dir());
    return key;
}

} // namespace ambro
