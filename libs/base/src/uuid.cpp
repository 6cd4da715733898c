/*
 * Makes random UUIDs with libuuid, hyphenated or as bare hex.
 */
#include "base/uuid.hpp"

#include "base/hex.hpp"

#include <uuid/uuid.h>

namespace base::uuid {

std::string v4()
{
    uuid_t id;
    uuid_generate_random(id);
    // 36 characters and the terminating NUL.
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

std::string v4_simple()
{
    uuid_t id;
    uuid_generate_random(id);
    return to_hex(ByteView(id, sizeof id));
}

} // namespace base::uuid
