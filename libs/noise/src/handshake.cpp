/*
 * Runs the Noise handshake as a walk over token lists. create() seeds the hash and chaining key
 * from the protocol name, the prologue and the responder's static key. After that, write_message()
 * on one side and read_message() on the other go through the same list, feeding public keys and
 * ciphertexts into the hash and each key agreement into the chaining key. Both sides must make the
 * same mixes in the same order, or the next decryption fails. Once the last message is through,
 * split() turns the chaining key into the two transport keys.
 */
#include "primitives.hpp"

#include <cstring>
#include <span>
#include <string_view>

namespace noise {
namespace {

// The single letters send a public key, ephemeral or static. The pairs are key agreements, with
// the initiator's key named first: es joins the initiator's ephemeral key with the responder's
// static key, on whichever side it is computed.
enum class Token : std::uint8_t { e, s, ee, es, se, ss };

struct MessagePattern {
    std::span<const Token> tokens;
};

// The order matters: es comes before s so that the cipher already has a key when the initiator's
// static key is sent, and that key travels encrypted.
constexpr Token ik_first[] = {Token::e, Token::es, Token::s, Token::ss};
constexpr Token ik_second[] = {Token::e, Token::ee, Token::se};
constexpr Token n_first[] = {Token::e, Token::es};

std::span<const Token> message_tokens(Pattern pattern, std::size_t index)
{
    if (pattern == Pattern::IK) {
        if (index == 0) return ik_first;
        if (index == 1) return ik_second;
    } else if (index == 0) {
        return n_first;
    }
    // An index past the pattern gives no tokens; write_message() and read_message() check
    // finished() first and so don't get here.
    return {};
}

std::size_t message_count(Pattern pattern) { return pattern == Pattern::IK ? 2 : 1; }

// Message i is written by the initiator when i is even.
bool writes(Role role, std::size_t index) { return (index % 2 == 0) == (role == Role::Initiator); }

} // namespace

std::string protocol_name(Pattern pattern)
{
    return pattern == Pattern::IK ? "Noise_IK_25519_ChaChaPoly_BLAKE2b" : "Noise_N_25519_ChaChaPoly_BLAKE2b";
}

HandshakeState::HandshakeState(HandshakeConfig config) : config_(std::move(config)) {}

HandshakeState::~HandshakeState() { detail::wipe(chaining_key_.data(), chaining_key_.size()); }

std::expected<HandshakeState, Error> HandshakeState::create(HandshakeConfig config)
{
    bool initiator = config.role == Role::Initiator;
    // Both patterns start from the responder's static key, known to the initiator in advance.
    if (initiator && !config.remote_static) return std::unexpected(Error("remote static key required"));
    // An IK responder needs no remote static key up front, because it learns it from the s token
    // of the first message. An N initiator has no static key to send at all.
    if (!initiator && !config.local_static) return std::unexpected(Error("local static key required"));
    if (config.pattern == Pattern::IK && initiator && !config.local_static)
        return std::unexpected(Error("local static key required"));

    HandshakeState state(std::move(config));
    std::string name = protocol_name(state.config_.pattern);
    // The names are 33 and 32 bytes long, so the rest of the 64-byte hash has to be zero for both
    // sides to start alike.
    state.hash_.fill(0);
    std::memcpy(state.hash_.data(), name.data(), name.size()); // both names fit in one hash
    state.chaining_key_ = state.hash_;
    state.mix_hash(state.config_.prologue);
    // Each side mixes in the responder's public key from its own source. If the initiator holds
    // the wrong one, the hashes differ from here on and the first encrypted field fails to open.
    state.mix_hash(initiator ? state.config_.remote_static.value() : state.config_.local_static->public_key);
    return state;
}

// Chains the data onto the old hash, so the value depends on all earlier input and its order.
void HandshakeState::mix_hash(base::ByteView data) { hash_ = detail::blake2b(hash_, data); }

// Replaces the chaining key and the cipher together. The second 64-byte output is cut to its first
// 32 bytes for the key, and the new CipherState counts its nonces from 0 again.
void HandshakeState::mix_key(base::ByteView input)
{
    auto [chaining, temp] = detail::hkdf2(chaining_key_, input);
    chaining_key_ = chaining;
    Key key{};
    std::memcpy(key.data(), temp.data(), key.size());
    cipher_ = CipherState(key);
    detail::wipe(key.data(), key.size());
    detail::wipe(temp.data(), temp.size());
    detail::wipe(chaining.data(), chaining.size());
}

std::expected<void, Error> HandshakeState::mix_dh(const Key& private_key, const Key& public_key)
{
    auto shared = detail::dh(private_key, public_key);
    if (!shared) return std::unexpected(shared.error());
    mix_key(*shared);
    detail::wipe(shared->data(), shared->size());
    return {};
}

// The hash as it stood before this field is the associated data, which ties the field to
// everything exchanged so far; only then is the ciphertext mixed in. Before the first mix_key()
// the cipher has no key and returns the plaintext unchanged.
std::expected<base::Bytes, Error> HandshakeState::encrypt_and_hash(base::ByteView plaintext)
{
    auto sealed = cipher_.encrypt_with_ad(hash_, plaintext);
    if (!sealed) return sealed;
    mix_hash(*sealed);
    return sealed;
}

std::expected<base::Bytes, Error> HandshakeState::decrypt_and_hash(base::ByteView ciphertext)
{
    auto opened = cipher_.decrypt_with_ad(hash_, ciphertext);
    if (!opened) return opened;
    // The ciphertext is mixed in, not the opened text, because that is what the sender hashed.
    mix_hash(ciphertext);
    return opened;
}

// Each side reaches the same secret from its own private half and the other's public half. The
// optionals are read unchecked: create() requires the static keys known in advance, and the token
// order makes sure that e and s have filled the others before a pair needs them.
std::expected<void, Error> HandshakeState::mix_token_dh(std::uint8_t token)
{
    bool initiator = config_.role == Role::Initiator;
    switch (Token(token)) {
    case Token::ee: return mix_dh(config_.local_ephemeral->private_key, *remote_ephemeral_);
    case Token::es:
        return initiator ? mix_dh(config_.local_ephemeral->private_key, *config_.remote_static)
                         : mix_dh(config_.local_static->private_key, *remote_ephemeral_);
    case Token::se:
        return initiator ? mix_dh(config_.local_static->private_key, *remote_ephemeral_)
                         : mix_dh(config_.local_ephemeral->private_key, *config_.remote_static);
    case Token::ss: return mix_dh(config_.local_static->private_key, *config_.remote_static);
    default: return std::unexpected(Error("not a key-agreement token"));
    }
}

bool HandshakeState::finished() const { return next_message_ >= message_count(config_.pattern); }

std::expected<base::Bytes, Error> HandshakeState::write_message(base::ByteView payload)
{
    if (finished()) return std::unexpected(Error("handshake already finished"));
    if (!writes(config_.role, next_message_)) return std::unexpected(Error("not this side's turn to write"));
    // With an empty payload the first IK message is 32 for e, 48 for the sealed static key and 16
    // for the payload's tag, 96 bytes in all; the second is 32 + 16 = 48.
    base::Bytes out;
    for (Token token : message_tokens(config_.pattern, next_message_)) {
        // Starts out as success, so the e and s cases, which return their own errors, pass the
        // check below the switch.
        std::expected<void, Error> step;
        switch (token) {
        case Token::e:
            // The pair is kept in the config because later tokens, in this message or the next,
            // need its private half.
            if (!config_.local_ephemeral) config_.local_ephemeral = generate_keypair();
            out.insert(out.end(), config_.local_ephemeral->public_key.begin(),
                       config_.local_ephemeral->public_key.end());
            mix_hash(config_.local_ephemeral->public_key);
            break;
        case Token::s: {
            auto sealed = encrypt_and_hash(config_.local_static->public_key);
            if (!sealed) return std::unexpected(sealed.error());
            out.insert(out.end(), sealed->begin(), sealed->end());
            break;
        }
        default: step = mix_token_dh(static_cast<std::uint8_t>(token)); break;
        }
        if (!step) return std::unexpected(step.error());
    }
    auto sealed = encrypt_and_hash(payload);
    if (!sealed) return std::unexpected(sealed.error());
    out.insert(out.end(), sealed->begin(), sealed->end());
    if (out.size() > max_message) return std::unexpected(Error("handshake message too long"));
    ++next_message_;
    return out;
}

std::expected<base::Bytes, Error> HandshakeState::read_message(base::ByteView message)
{
    if (finished()) return std::unexpected(Error("handshake already finished"));
    if (writes(config_.role, next_message_)) return std::unexpected(Error("not this side's turn to read"));
    if (message.size() > max_message) return std::unexpected(Error("handshake message too long"));
    // Cuts fields off the front of the message, so whatever is left after the last token is the
    // payload.
    auto take = [&](std::size_t count) -> std::expected<base::ByteView, Error> {
        if (message.size() < count) return std::unexpected(Error("handshake message too short"));
        base::ByteView part = message.first(count);
        message = message.subspan(count);
        return part;
    };
    for (Token token : message_tokens(config_.pattern, next_message_)) {
        std::expected<void, Error> step;
        switch (token) {
        case Token::e: {
            auto part = take(key_size);
            if (!part) return std::unexpected(part.error());
            Key key{};
            std::memcpy(key.data(), part->data(), key_size);
            remote_ephemeral_ = key;
            mix_hash(key);
            break;
        }
        case Token::s: {
            // A sealed key carries a tag: 48 bytes once the cipher has a key, 32 without one. In
            // IK the es token has run by now, so it is 48.
            auto part = take(cipher_.has_key() ? key_size + tag_size : key_size);
            if (!part) return std::unexpected(part.error());
            auto opened = decrypt_and_hash(*part);
            if (!opened) return std::unexpected(opened.error());
            Key key{};
            std::memcpy(key.data(), opened->data(), key_size);
            // Stored at once because the following ss token needs it.
            config_.remote_static = key;
            break;
        }
        default: step = mix_token_dh(static_cast<std::uint8_t>(token)); break;
        }
        if (!step) return std::unexpected(step.error());
    }
    // Even an empty payload has a tag here, so this step also confirms that both sides agree on
    // the keys and the hash.
    auto payload = decrypt_and_hash(message);
    if (!payload) return std::unexpected(payload.error());
    // Moves on only after the payload has opened. An earlier failure may already have changed the
    // hash and keys, so the handshake then has to begin again with a new state.
    ++next_message_;
    return payload;
}

std::expected<TransportState, Error> HandshakeState::split() const
{
    if (!finished()) return std::unexpected(Error("handshake not finished"));
    auto [first, second] = detail::hkdf2(chaining_key_, {});
    Key first_key{};
    Key second_key{};
    std::memcpy(first_key.data(), first.data(), key_size);
    std::memcpy(second_key.data(), second.data(), key_size);
    TransportState state;
    CipherState initiator_to_responder(first_key);
    CipherState responder_to_initiator(second_key);
    // Both sides derive the same two keys in the same order; the first always serves initiator to
    // responder, so the roles assign send and receive crosswise. Both cipher states start at nonce
    // 0, so one result should be used per handshake.
    if (config_.role == Role::Initiator) {
        state.send = initiator_to_responder;
        state.receive = responder_to_initiator;
    } else {
        state.send = responder_to_initiator;
        state.receive = initiator_to_responder;
    }
    detail::wipe(first_key.data(), key_size);
    detail::wipe(second_key.data(), key_size);
    detail::wipe(first.data(), first.size());
    detail::wipe(second.data(), second.size());
    return state;
}

} // namespace noise
