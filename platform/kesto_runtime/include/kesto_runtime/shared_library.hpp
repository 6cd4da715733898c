#pragma once

#include <expected>
#include <string>

namespace kesto_runtime {

// A system library opened when it is first needed rather than when the program starts, and the
// entry points bound from it into a record of function pointers. A library that is missing or lacks
// an entry point is an error naming it, never a half-bound record.
//
//     auto binder = SharedLibrary::open("libfoo.so.1");
//     if (!binder) return std::unexpected(binder.error());
//     binder->bind(table.start, "foo_start");
//     if (auto bound = binder->finish(); !bound) return std::unexpected(bound.error());
class SharedLibrary {
public:
    // "<library> could not be loaded: <why>" when the loader refuses it.
    static std::expected<SharedLibrary, std::string> open(const char* library);

    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&&) = delete;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    // Closes the library unless `finish` kept it.
    ~SharedLibrary();

    // Points `slot` at `symbol`, or notes the symbol as missing.
    template <class Function>
    void bind(Function& slot, const char* symbol)
    {
        slot = reinterpret_cast<Function>(address(symbol));
    }

    // Succeeds when every bound symbol was found, and keeps the library open for the life of the
    // process (what was made with its functions may outlive any caller); otherwise "<library> lacks
    // <symbol>, <symbol>" and the library is closed.
    std::expected<void, std::string> finish();

private:
    SharedLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}
    void* address(const char* symbol);

    void* handle_;
    std::string name_;
    std::string missing_;
};

} // namespace kesto_runtime
