/*
 * Tests the handshake and transport from outside, first against recorded vectors and then against
 * damaged input. The vector test loads cases from a text file, builds both roles with fixed keys
 * and passes each message from writer to reader, comparing the bytes sent and the payload read.
 * The handshake states are split as soon as they finish, and the later messages use the transport
 * ciphers. The second test checks that wrong keys, altered bytes and short input come back as
 * errors.
 */
#include "noise/noise.hpp"

#include "base/hex.hpp"
#include "test_support/files.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Fields = std::map<std::string, std::string>;

// Reads blocks of name=value lines separated by blank lines, one map per block. Several blank
// lines in a row add no empty case.
std::vector<Fields> load_vectors()
{
    std::istringstream in(test_support::read_file(AMBRO_SOURCE_DIR "/libs/noise/tests/fixtures/noise/vectors.txt"));
    std::vector<Fields> cases;
    std::string line;
    Fields current;
    while (std::getline(in, line)) {
        if (line.empty()) {
            if (!current.empty()) cases.push_back(std::move(current));
            // A moved-from map has no specified content, so it is cleared before it is filled
            // again.
            current.clear();
            continue;
        }
        auto equals = line.find('=');
        current[line.substr(0, equals)] = line.substr(equals + 1);
    }
    // The last block may end with the file and not with a blank line.
    if (!current.empty()) cases.push_back(std::move(current));
    return cases;
}

// A missing field reads as empty bytes, which suits an absent prologue or payload. Malformed hex
// is not hidden: value() throws and the test fails.
base::Bytes hex(const Fields& fields, const std::string& key)
{
    auto found = fields.find(key);
    if (found == fields.end()) return {};
    return base::from_hex(found->second).value();
}

// A missing or wrongly sized secret makes value() throw, so a case can't run on with a wrong key.
noise::KeyPair pair_of(const base::Bytes& secret) { return noise::keypair_from_private(secret).value(); }

// Each vector runs both roles with the fixed keys; every message must match byte for byte, and the
// other side must read back the payload.
TEST(NoiseVectors, IkAndNReproduceEveryMessage)
{
    auto cases = load_vectors();
    // A fixed count keeps a truncated or wrongly parsed file from passing with fewer cases.
    ASSERT_EQ(cases.size(), 8u);
    for (const Fields& vector : cases) {
        const std::string& name = vector.at("handshake");
        SCOPED_TRACE(name);
        bool ik = name == noise::protocol_name(noise::Pattern::IK);
        ASSERT_TRUE(ik || name == noise::protocol_name(noise::Pattern::N));
        auto responder_static = pair_of(hex(vector, "resp_static"));

        noise::HandshakeConfig initiator_config;
        initiator_config.pattern = ik ? noise::Pattern::IK : noise::Pattern::N;
        initiator_config.role = noise::Role::Initiator;
        initiator_config.prologue = hex(vector, "prologue");
        if (ik) initiator_config.local_static = pair_of(hex(vector, "init_static"));
        initiator_config.remote_static = responder_static.public_key;
        // The fixed ephemeral key replaces the random one; without it no message could match the
        // recorded bytes.
        initiator_config.local_ephemeral = pair_of(hex(vector, "gen_init_ephemeral"));

        noise::HandshakeConfig responder_config;
        responder_config.pattern = initiator_config.pattern;
        responder_config.role = noise::Role::Responder;
        responder_config.prologue = initiator_config.prologue;
        responder_config.local_static = responder_static;
        responder_config.local_ephemeral = pair_of(hex(vector, "gen_resp_ephemeral"));

        auto initiator = noise::HandshakeState::create(initiator_config).value();
        auto responder = noise::HandshakeState::create(responder_config).value();
        std::optional<noise::TransportState> initiator_transport;
        std::optional<noise::TransportState> responder_transport;
        for (int index = 0;; ++index) {
            std::string key = "msg_" + std::to_string(index);
            // Messages are numbered without gaps, so the first missing number ends the case.
            if (!vector.contains(key + "_ciphertext")) break;
            auto payload = hex(vector, key + "_payload");
            auto expected = hex(vector, key + "_ciphertext");
            // Senders alternate within the handshake, and again from the initiator after it (the
            // vectors use both transport directions of the one-way pattern too).
            int handshake_messages = ik ? 2 : 1;
            // For IK the senders are initiator, responder, initiator, responder. For N message 0
            // is the whole handshake, so messages 0 and 1 both come from the initiator and message
            // 2 from the responder.
            bool from_initiator = index < handshake_messages ? index % 2 == 0 : (index - handshake_messages) % 2 == 0;
            base::Bytes written;
            base::Bytes read;
            if (!initiator.finished() || !responder.finished()) {
                auto& writer = from_initiator ? initiator : responder;
                auto& reader = from_initiator ? responder : initiator;
                written = writer.write_message(payload).value();
                read = reader.read_message(written).value();
                // The write and the read each advance their own side by one message, so both sides
                // finish in the same pass and can be split together.
                if (initiator.finished()) {
                    initiator_transport = initiator.split().value();
                    responder_transport = responder.split().value();
                    EXPECT_EQ(initiator.remote_static(), responder_static.public_key);
                    if (ik) {
                        // The responder's config held no remote key, so this value can only have
                        // come out of the first message.
                        EXPECT_EQ(responder.remote_static(), initiator_config.local_static->public_key);
                    }
                }
            } else {
                auto& writer = from_initiator ? *initiator_transport : *responder_transport;
                auto& reader = from_initiator ? *responder_transport : *initiator_transport;
                // Transport messages have no associated data, and each direction counts its own
                // nonces in its own cipher state.
                written = writer.send.encrypt_with_ad({}, payload).value();
                read = reader.receive.decrypt_with_ad({}, written).value();
            }
            EXPECT_EQ(base::to_hex(written), base::to_hex(expected)) << key;
            EXPECT_EQ(read, payload) << key;
        }
        // Fails a case whose messages run out before the handshake is complete.
        EXPECT_TRUE(initiator_transport.has_value());
    }
}

TEST(NoiseSession, TamperedMessagesAndWrongKeysAreRefused)
{
    auto responder_static = noise::generate_keypair();
    auto stranger = noise::generate_keypair();
    noise::HandshakeConfig config;
    config.pattern = noise::Pattern::IK;
    config.local_static = noise::generate_keypair();
    // The initiator agrees on keys with the stranger, so this responder derives a different key
    // and can't open the sealed static key in the first message.
    config.remote_static = stranger.public_key; // aimed at another key
    auto initiator = noise::HandshakeState::create(config).value();
    auto first = initiator.write_message({}).value();

    noise::HandshakeConfig responder_config;
    responder_config.pattern = noise::Pattern::IK;
    responder_config.role = noise::Role::Responder;
    responder_config.local_static = responder_static;
    auto responder = noise::HandshakeState::create(responder_config).value();
    EXPECT_FALSE(responder.read_message(first).has_value());

    // A fresh state is needed because the failed read has already changed the first one. Ten bytes
    // are fewer than the 32 of the ephemeral key, so the first field is refused.
    auto short_reader = noise::HandshakeState::create(responder_config).value();
    EXPECT_EQ(short_reader.read_message(base::Bytes(10, 0)).error(), "handshake message too short");

    // Both sides have the same key and start at nonce 0, so the flipped bit is the only reason for
    // the refusal.
    noise::CipherState sender(noise::Key{1});
    noise::CipherState receiver(noise::Key{1});
    auto sealed = sender.encrypt_with_ad({}, base::as_bytes("hello")).value();
    sealed[0] ^= 1;
    EXPECT_EQ(receiver.decrypt_with_ad({}, sealed).error(), "decryption failed");
    // Three bytes can't hold the 16-byte tag, so the length check answers before any decryption.
    EXPECT_EQ(receiver.decrypt_with_ad({}, base::Bytes(3, 0)).error(), "message shorter than its tag");
    EXPECT_FALSE(noise::keypair_from_private(base::Bytes(31, 1)).has_value());
}

} // namespace
