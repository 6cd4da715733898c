/*
 * Escapes control characters as they are written: the buffer sets up no put area, so characters
 * reach overflow one by one. A 0xC2 byte is held there until its successor decides, and the
 * destructor releases one left over.
 */
#include "probes/terminal_streams.hpp"

#include <fmt/format.h>

#include <utility>

namespace ambro::probes {
namespace {

constexpr unsigned char c1_lead = 0xC2;

bool is_control(unsigned char byte) { return (byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F; }

} // namespace

ControlEscapingBuffer::~ControlEscapingBuffer()
{
    if (pending_lead_) target_.put(static_cast<char>(c1_lead));
    target_.flush();
}

void ControlEscapingBuffer::escape(unsigned code_point) { target_ << fmt::format("\\u{{{:x}}}", code_point); }

ControlEscapingBuffer::int_type ControlEscapingBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    auto byte = static_cast<unsigned char>(traits_type::to_char_type(c));
    if (std::exchange(pending_lead_, false)) {
        if (byte >= 0x80 && byte <= 0x9F) {
            escape(byte);
            return c;
        }
        target_.put(static_cast<char>(c1_lead));
    }
    if (byte == c1_lead) {
        pending_lead_ = true;
    } else if (is_control(byte)) {
        escape(byte);
    } else {
        target_.put(static_cast<char>(byte));
    }
    return target_ ? c : traits_type::eof();
}

int ControlEscapingBuffer::sync()
{
    // A held 0xC2 stays held, as its successor may come after the flush.
    target_.flush();
    return target_ ? 0 : -1;
}

} // namespace ambro::probes
