/*
 * Supplies the cryptographic steps of the handshake and transport on top of libsodium: hashing,
 * key derivation, X25519 and ChaCha20-Poly1305. hkdf2() is built from hmac(), which in turn is
 * built from BLAKE2b. CipherState pairs a key with a message counter, so sender and receiver must
 * process the same messages in the same order. Buffers that held key material are wiped after use.
 */
#include "primitives.hpp"

#include <sodium.h>

#include <cstring>

namespace noise {
namespace detail {
namespace {

constexpr std::size_t block_size = 128;

struct SodiumInit {
    SodiumInit()
    {
        // sodium_init() returns 1 when the library was already set up, so only a negative result
        // is a failure.
        if (sodium_init() < 0) std::abort();
    }
};

// A function-local static is initialized once even when several threads arrive together, so this
// can be called before any use of the library.
void ensure_sodium() { static const SodiumInit once; }

// HMAC written out by hand: hash the inner key with the message, then the outer key with that
// result. The message comes in two parts so that hkdf2() can append its counter byte without
// building a joined buffer.
Digest hmac(base::ByteView key, base::ByteView first, base::ByteView second = {})
{
    std::array<std::uint8_t, block_size> padded{};
    std::memcpy(padded.data(), key.data(), key.size()); // keys here are at most 64 bytes
    std::array<std::uint8_t, block_size> inner_key{};
    std::array<std::uint8_t, block_size> outer_key{};
    for (std::size_t i = 0; i < block_size; ++i) {
        inner_key[i] = padded[i] ^ 0x36;
        outer_key[i] = padded[i] ^ 0x5c;
    }
    crypto_generichash_blake2b_state state;
    crypto_generichash_blake2b_init(&state, nullptr, 0, hash_size);
    crypto_generichash_blake2b_update(&state, inner_key.data(), inner_key.size());
    // An empty view may have no data pointer, so it is skipped; hashing zero bytes would not
    // change the result.
    if (!first.empty()) crypto_generichash_blake2b_update(&state, first.data(), first.size());
    if (!second.empty()) crypto_generichash_blake2b_update(&state, second.data(), second.size());
    Digest inner{};
    crypto_generichash_blake2b_final(&state, inner.data(), inner.size());
    Digest outer = blake2b(outer_key, inner);
    wipe(padded.data(), padded.size());
    wipe(inner_key.data(), inner_key.size());
    wipe(outer_key.data(), outer_key.size());
    wipe(inner.data(), inner.size());
    wipe(&state, sizeof state);
    return outer;
}

} // namespace

// Unlike a plain memset, sodium_memzero() is not dropped when the buffer is not read again.
void wipe(void* data, std::size_t size) { sodium_memzero(data, size); }

// Hashes both parts as one run of bytes, with no mark between them: "ab" and "c" give the same
// digest as "a" and "bc".
Digest blake2b(base::ByteView first, base::ByteView second)
{
    ensure_sodium();
    crypto_generichash_blake2b_state state;
    crypto_generichash_blake2b_init(&state, nullptr, 0, hash_size);
    if (!first.empty()) crypto_generichash_blake2b_update(&state, first.data(), first.size());
    if (!second.empty()) crypto_generichash_blake2b_update(&state, second.data(), second.size());
    Digest out{};
    crypto_generichash_blake2b_final(&state, out.data(), out.size());
    return out;
}

// The first HMAC condenses the input under the chaining key into temp. The outputs are then
// chained from temp: the first covers the byte 1, the second covers the first output followed by
// the byte 2.
std::pair<Digest, Digest> hkdf2(const Digest& chaining_key, base::ByteView input)
{
    Digest temp = hmac(chaining_key, input);
    const std::uint8_t one = 1;
    Digest first = hmac(temp, base::ByteView(&one, 1));
    const std::uint8_t two = 2;
    Digest second = hmac(temp, first, base::ByteView(&two, 1));
    wipe(temp.data(), temp.size());
    return {first, second};
}

std::expected<Key, Error> dh(const Key& private_key, const Key& public_key)
{
    ensure_sodium();
    Key shared{};
    if (crypto_scalarmult(shared.data(), private_key.data(), public_key.data()) != 0)
        return std::unexpected(Error("invalid public key"));
    return shared;
}

} // namespace detail

KeyPair::~KeyPair() { detail::wipe(private_key.data(), private_key.size()); }

std::expected<KeyPair, Error> keypair_from_private(base::ByteView private_key)
{
    // The length must be checked before the copy below, which reads 32 bytes whatever the view
    // holds.
    if (private_key.size() != key_size) return std::unexpected(Error("private key must be 32 bytes"));
    detail::ensure_sodium();
    KeyPair pair;
    std::memcpy(pair.private_key.data(), private_key.data(), key_size);
    if (crypto_scalarmult_base(pair.public_key.data(), pair.private_key.data()) != 0)
        return std::unexpected(Error("invalid private key"));
    return pair;
}

KeyPair generate_keypair()
{
    detail::ensure_sodium();
    Key secret{};
    randombytes_buf(secret.data(), secret.size());
    auto pair = keypair_from_private(secret);
    detail::wipe(secret.data(), secret.size());
    // Random scalars are clamped by the multiplication and never fail.
    return *pair;
}

// The counter starts at 0 for each new key. A copy carries the same key and counter, so only one
// copy may go on encrypting.
CipherState::CipherState(const Key& key) : key_(key), has_key_(true) {}

CipherState::~CipherState() { detail::wipe(key_.data(), key_.size()); }

namespace {
std::array<std::uint8_t, crypto_aead_chacha20poly1305_IETF_NPUBBYTES> nonce_bytes(std::uint64_t nonce)
{
    std::array<std::uint8_t, crypto_aead_chacha20poly1305_IETF_NPUBBYTES> bytes{};
    // The first four bytes stay zero and the counter follows in little-endian order: 258 sets
    // bytes[4] to 2 and bytes[5] to 1.
    for (int i = 0; i < 8; ++i) bytes[4 + i] = static_cast<std::uint8_t>(nonce >> (8 * i));
    return bytes;
}
} // namespace

std::expected<base::Bytes, Error> CipherState::encrypt_with_ad(base::ByteView ad, base::ByteView plaintext)
{
    // Without a key the text passes through with no tag and the counter stays put; the handshake
    // relies on this for fields sent before the first key agreement.
    if (!has_key_) return base::Bytes(plaintext.begin(), plaintext.end());
    // The largest counter value is never used, so the increment below can't wrap round to a nonce
    // already spent under this key.
    if (nonce_ == UINT64_MAX) return std::unexpected(Error("nonce exhausted"));
    detail::ensure_sodium();
    base::Bytes out(plaintext.size() + tag_size);
    unsigned long long written = 0;
    auto nonce = nonce_bytes(nonce_);
    crypto_aead_chacha20poly1305_ietf_encrypt(out.data(), &written, plaintext.data(), plaintext.size(), ad.data(),
                                              ad.size(), nullptr, nonce.data(), key_.data());
    out.resize(written);
    ++nonce_;
    return out;
}

std::expected<base::Bytes, Error> CipherState::decrypt_with_ad(base::ByteView ad, base::ByteView ciphertext)
{
    if (!has_key_) return base::Bytes(ciphertext.begin(), ciphertext.end());
    if (nonce_ == UINT64_MAX) return std::unexpected(Error("nonce exhausted"));
    // Keeps the subtraction below from wrapping round to a huge size.
    if (ciphertext.size() < tag_size) return std::unexpected(Error("message shorter than its tag"));
    detail::ensure_sodium();
    base::Bytes out(ciphertext.size() - tag_size);
    unsigned long long written = 0;
    auto nonce = nonce_bytes(nonce_);
    if (crypto_aead_chacha20poly1305_ietf_decrypt(out.data(), &written, nullptr, ciphertext.data(), ciphertext.size(),
                                                  ad.data(), ad.size(), nonce.data(), key_.data()) != 0)
        return std::unexpected(Error("decryption failed"));
    out.resize(written);
    // Counted only after the tag has been verified, so a forged message does not put the receiver
    // out of step with the sender.
    ++nonce_;
    return out;
}

} // namespace noise
