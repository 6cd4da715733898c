#pragma once

// Noise protocol framework, suite 25519 / ChaChaPoly / BLAKE2b, patterns IK and N, both roles.

#include "base/bytes.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace noise {

inline constexpr std::size_t key_size = 32;
inline constexpr std::size_t tag_size = 16;
inline constexpr std::size_t max_message = 65535;

using Key = std::array<std::uint8_t, key_size>;

// Errors are short texts naming what failed; they never carry key or message bytes.
using Error = std::string;

// Wipes its private half on destruction.
struct KeyPair {
    Key private_key{};
    Key public_key{};

    KeyPair() = default;
    KeyPair(const KeyPair&) = default;
    KeyPair& operator=(const KeyPair&) = default;
    ~KeyPair();
};

// The private key is the 32 bytes as given; the public key is derived from it.
std::expected<KeyPair, Error> keypair_from_private(base::ByteView private_key);
KeyPair generate_keypair();

class CipherState {
public:
    CipherState() = default;
    explicit CipherState(const Key& key);
    CipherState(const CipherState&) = default;
    CipherState& operator=(const CipherState&) = default;
    ~CipherState();

    bool has_key() const { return has_key_; }
    std::expected<base::Bytes, Error> encrypt_with_ad(base::ByteView ad, base::ByteView plaintext);
    std::expected<base::Bytes, Error> decrypt_with_ad(base::ByteView ad, base::ByteView ciphertext);

private:
    Key key_{};
    std::uint64_t nonce_ = 0;
    bool has_key_ = false;
};

// The cipher states after a handshake, seen from one side.
struct TransportState {
    CipherState send;
    CipherState receive;
};

enum class Pattern : std::uint8_t { IK, N };
enum class Role : std::uint8_t { Initiator, Responder };

struct HandshakeConfig {
    Pattern pattern = Pattern::IK;
    Role role = Role::Initiator;
    base::Bytes prologue;
    std::optional<KeyPair> local_static;
    std::optional<Key> remote_static;
    // Fixed ephemeral key for reproducible tests; a fresh one is drawn when absent.
    std::optional<KeyPair> local_ephemeral;
};

std::string protocol_name(Pattern pattern);

class HandshakeState {
public:
    // Fails when a key the pattern needs is missing.
    static std::expected<HandshakeState, Error> create(HandshakeConfig config);
    HandshakeState(const HandshakeState&) = default;
    HandshakeState(HandshakeState&&) = default;
    HandshakeState& operator=(const HandshakeState&) = default;
    HandshakeState& operator=(HandshakeState&&) = default;
    // Wipes the chaining key; the key pairs wipe themselves.
    ~HandshakeState();

    std::expected<base::Bytes, Error> write_message(base::ByteView payload);
    // Gives the decrypted payload.
    std::expected<base::Bytes, Error> read_message(base::ByteView message);

    bool finished() const;
    const std::optional<Key>& remote_static() const { return config_.remote_static; }
    // Only once the handshake has finished.
    std::expected<TransportState, Error> split() const;

private:
    explicit HandshakeState(HandshakeConfig config);

    void mix_hash(base::ByteView data);
    void mix_key(base::ByteView input);
    std::expected<base::Bytes, Error> encrypt_and_hash(base::ByteView plaintext);
    std::expected<base::Bytes, Error> decrypt_and_hash(base::ByteView ciphertext);
    std::expected<void, Error> mix_dh(const Key& private_key, const Key& public_key);
    // One of the tokens ee, es, se, ss, seen from this side.
    std::expected<void, Error> mix_token_dh(std::uint8_t token);

    HandshakeConfig config_;
    std::optional<Key> remote_ephemeral_;
    std::size_t next_message_ = 0;
    // Chaining key, hash and the handshake's cipher state.
    std::array<std::uint8_t, 64> chaining_key_{};
    std::array<std::uint8_t, 64> hash_{};
    CipherState cipher_;
};

} // namespace noise
