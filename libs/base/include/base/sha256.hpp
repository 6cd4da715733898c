#pragma once

#include "base/bytes.hpp"

#include <array>
#include <memory>

namespace base {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(ByteView bytes);
    Sha256Digest finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

Sha256Digest sha256(ByteView bytes);
inline Sha256Digest sha256(std::string_view bytes) { return sha256(as_bytes(bytes)); }

} // namespace base
