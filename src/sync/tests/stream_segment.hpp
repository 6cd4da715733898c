#pragma once

#include "frame.hpp"

#include "base/bytes.hpp"

#include <cstdint>

namespace ambro::sync {

// One stream segment as the peer sends it: stream id, offset or total, then the rest.
inline base::Bytes segment(std::uint32_t id, std::uint32_t second, base::Bytes rest)
{
    base::Bytes out;
    put_u32(out, id);
    put_u32(out, second);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

} // namespace ambro::sync
