#include "automerge/document.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any bytes: load fails cleanly, or what loaded saves and loads back to the same heads and keys.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The default cap: the load's own memory budget must keep it within the fuzzer's limits.
    auto loaded = automerge::Document::load({data, size});
    if (!loaded) {
        return 0;
    }
    auto saved = loaded->save();
    auto reloaded = automerge::Document::load(saved);
    if (!reloaded || reloaded->heads() != loaded->heads() ||
        reloaded->keys(automerge::ObjId::root()) != loaded->keys(automerge::ObjId::root())) {
        std::abort();
    }
    return 0;
}
