#pragma once

// The probes print what the service sends (titles, names, error texts) to a terminal: a title
// with escape sequences must not move the cursor, clear the screen or retitle the window.

#include "probes/probe_run.hpp"

#include <ostream>
#include <streambuf>

namespace ambro::probes {

// Passes text on with every control character but the line break and the tab written as
// "\u{1b}": the C0 set, DEL and the C1 set (U+0080 to U+009F in UTF-8).
class ControlEscapingBuffer final : public std::streambuf {
public:
    explicit ControlEscapingBuffer(std::ostream& target) : target_(target) {}
    ~ControlEscapingBuffer() override;
    ControlEscapingBuffer(const ControlEscapingBuffer&) = delete;
    ControlEscapingBuffer& operator=(const ControlEscapingBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    void escape(unsigned code_point);

    std::ostream& target_;
    // The first byte of a two-byte UTF-8 sequence, held until the next byte says whether it is C1.
    bool pending_lead_ = false;
};

// The streams a probe writes through, escaping as above.
class TerminalStreams {
public:
    TerminalStreams(std::ostream& out, std::ostream& err) : out_buffer_(out), err_buffer_(err) {}
    Streams streams() { return {out_, err_}; }

private:
    ControlEscapingBuffer out_buffer_;
    ControlEscapingBuffer err_buffer_;
    std::ostream out_{&out_buffer_};
    std::ostream err_{&err_buffer_};
};

} // namespace ambro::probes
