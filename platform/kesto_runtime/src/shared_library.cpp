/*
 * Owns a dlopen handle while a table is being bound. `load` calls `open`, then `address` once per
 * slot, then `finish`; missing symbols gather in `missing_` along the way, so one error can list
 * them all.
 */
#include "kesto_runtime/shared_library.hpp"

#include <fmt/format.h>

#include <dlfcn.h>

#include <utility>

namespace kesto_runtime {

std::expected<SharedLibrary, std::string> SharedLibrary::open(const char* library)
{
    // RTLD_NOW makes a library with unresolved references fail here, not in a later call;
    // RTLD_LOCAL keeps its symbols out of later lookups by other libraries.
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::unexpected(fmt::format("{} could not be loaded: {}", library, ::dlerror()));
    return SharedLibrary(handle, library);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), name_(std::move(other.name_)), missing_(std::move(other.missing_))
{
}

SharedLibrary::~SharedLibrary()
{
    if (handle_) ::dlclose(handle_);
}

void* SharedLibrary::address(const char* symbol)
{
    // A null handle would make dlsym search the whole process.
    if (void* found = handle_ ? ::dlsym(handle_, symbol) : nullptr) return found;
    if (!missing_.empty()) missing_ += ", ";
    missing_ += symbol;
    return nullptr;
}

std::expected<void, std::string> SharedLibrary::finish()
{
    if (!missing_.empty()) return std::unexpected(fmt::format("{} lacks {}", name_, missing_));
    // Dropping the handle keeps the library open, since the destructor then has nothing to close.
    handle_ = nullptr;
    return {};
}

} // namespace kesto_runtime
