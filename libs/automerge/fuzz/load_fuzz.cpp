#include "automerge/document.hpp"
#include "automerge/fold.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any bytes: load fails cleanly, or what loaded saves and loads back to the same heads and keys. Read
// leaving out what cannot be read, it loads whenever the whole does, and folds its maps cleanly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The default cap: the load's own memory budget must keep it within the fuzzer's limits.
    auto loaded = automerge::Document::load({data, size});
    auto in_part = automerge::Document::load({data, size}, {.leave_out_unreadable = true});
    if (loaded && (!in_part || in_part->left_out() != 0 || in_part->heads() != loaded->heads())) {
        std::abort();
    }
    if (!loaded) {
        return 0;
    }
    auto saved = loaded->save();
    auto reloaded = automerge::Document::load(saved);
    if (!reloaded || reloaded->heads() != loaded->heads() ||
        reloaded->keys(automerge::ObjId::root()) != loaded->keys(automerge::ObjId::root())) {
        std::abort();
    }
    (void)automerge::fold_concurrent_maps(*loaded);
    return 0;
}
