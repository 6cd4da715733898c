#pragma once

#include <expected>
#include <string>

// A table of a library's entry points is generated from one list, so that a slot, its type (taken
// from the library's own header) and the symbol bound to it cannot drift apart:
//
//     #define FOO_ENTRY_POINTS(X) X(start, foo_start) X(stop, foo_stop)
//     struct FooLibrary {
//         KESTO_ENTRY_POINTS(FOO_ENTRY_POINTS)
//     };
//
// declares `decltype(&::foo_start) start = nullptr;` and so on, and `for_each_entry_point(visit)`,
// which calls `visit(slot, "symbol")` for each, as `SharedLibrary::load` does.
#define KESTO_ENTRY_POINT_SLOT(slot, symbol) decltype(&::symbol) slot = nullptr;
#define KESTO_ENTRY_POINT_VISIT(slot, symbol) visit(slot, #symbol);
#define KESTO_ENTRY_POINTS(LIST)                                                                                       \
    LIST(KESTO_ENTRY_POINT_SLOT)                                                                                       \
    template <class Visit>                                                                                             \
    void for_each_entry_point(Visit&& visit)                                                                           \
    {                                                                                                                  \
        LIST(KESTO_ENTRY_POINT_VISIT)                                                                                  \
    }

namespace kesto_runtime {

// A system library opened when it is first needed rather than when the program starts, and the
// entry points bound from it into a table of function pointers. A library that is missing or lacks
// an entry point is an error naming it, never a half-bound table.
class SharedLibrary {
public:
    // Opens `library` and binds every entry point of `Table` (made with KESTO_ENTRY_POINTS), keeping
    // the library open for the life of the process (what was made with its functions may outlive any
    // caller). "<library> could not be loaded: <why>" when the loader refuses it, "<library> lacks
    // <symbol>, <symbol>" when symbols are missing; a refused library is closed again.
    template <class Table>
    static std::expected<Table, std::string> load(const char* library)
    {
        auto binder = open(library);
        if (!binder) return std::unexpected(binder.error());
        Table table{};
        table.for_each_entry_point([&](auto& slot, const char* symbol) { binder->bind(slot, symbol); });
        if (auto bound = binder->finish(); !bound) return std::unexpected(bound.error());
        return table;
    }

    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&&) = delete;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    // Closes the library unless `finish` kept it.
    ~SharedLibrary();

private:
    SharedLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}

    static std::expected<SharedLibrary, std::string> open(const char* library);

    // Points `slot` at `symbol`, or notes the symbol as missing.
    template <class Function>
    void bind(Function& slot, const char* symbol)
    {
        slot = reinterpret_cast<Function>(address(symbol));
    }

    // Succeeds when every bound symbol was found, and keeps the library open; otherwise the error
    // naming what it lacks, and the library is closed.
    std::expected<void, std::string> finish();
    void* address(const char* symbol);

    void* handle_;
    std::string name_;
    std::string missing_;
};

} // namespace kesto_runtime
