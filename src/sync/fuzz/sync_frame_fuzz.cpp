#include "frame.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any sequence of frame plaintexts (each prefixed by a 16-bit length) either fails with an error
// or yields data whose size matches what was declared; nothing is kept beyond the declared bounds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ambro::sync::StreamAssembler assembler;
    auto wanted = [](std::uint8_t kind) { return kind % 2 == 0; };
    std::size_t at = 0;
    while (at + 2 <= size) {
        std::size_t length = data[at] | data[at + 1] << 8;
        at += 2;
        length = std::min(length, size - at);
        auto frame = ambro::sync::parse_frame({data + at, length});
        at += length;
        if (!frame) continue;
        if (frame->opcode == std::uint8_t(ambro::sync::SyncOpcode::Stream)) {
            auto completed = assembler.accept(frame->sub_opcode, frame->payload, wanted);
            if (!completed) return 0;
            if (!*completed) continue;
            frame = std::move(**completed);
            if (!wanted(frame->sub_opcode)) std::abort();
        }
        if (assembler.open_streams() > ambro::sync::max_open_streams) std::abort();
        auto payload = ambro::sync::decode_data_payload(*frame);
        if (payload && *payload && (*payload)->bytes.size() > ambro::sync::max_payload_bytes) std::abort();
    }
    return 0;
}
