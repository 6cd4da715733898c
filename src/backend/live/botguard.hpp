#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ambro::backend::live {

// A bot-guard attestation provider handed to the live backend at construction.
class BotguardProvider {
public:
    virtual ~BotguardProvider() = default;

    virtual std::string_view name() const = 0;
    // The attestation for one request; none when the provider has no answer.
    virtual std::optional<std::string> token(std::string_view request) const = 0;
    virtual bool is_available() const = 0;

protected:
    BotguardProvider() = default;
    BotguardProvider(const BotguardProvider&) = default;
    BotguardProvider& operator=(const BotguardProvider&) = default;
};

// The only provider the program has: never available, so every live backend is metadata-only.
class NullBotguard final : public BotguardProvider {
public:
    std::string_view name() const override { return "null (metadata-only)"; }
    std::optional<std::string> token(std::string_view) const override { return std::nullopt; }
    bool is_available() const override { return false; }
};

} // namespace ambro::backend::live
