/*
 * Closing sets the flag first, then frees each list, reading a block's link before freeing it.
 */
#include "alloc/block_cache.hpp"

namespace alloc {

void BlockCache::close()
{
    closed_ = true;
    for (FreeBlock*& head : lists_) {
        while (head) {
            FreeBlock* next = head->next;
            std::free(head);
            head = next;
        }
    }
    kept_ = 0;
}

} // namespace alloc
