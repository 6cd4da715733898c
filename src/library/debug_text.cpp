/*
 * Builds debug text by appending each field to one string, which finish() closes and moves out, so
 * a record is finished once, after its last field.
 */
#include "library/debug_text.hpp"

#include "base/quote.hpp"

namespace ambro {

std::string quoted(std::string_view text) { return base::quoted(text); }

DebugRecord& DebugRecord::raw(std::string_view name, std::string_view rendered)
{
    out_ += has_fields_ ? ", " : " { ";
    has_fields_ = true;
    out_ += name;
    out_ += ": ";
    out_ += rendered;
    return *this;
}

std::string DebugRecord::finish()
{
    if (has_fields_) out_ += " }";
    return std::move(out_);
}

} // namespace ambro
