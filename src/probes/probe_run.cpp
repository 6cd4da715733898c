/*
 * Turns a probe's result into an exit status, flushing the report before any error text so that
 * the two keep their order.
 */
#include "probes/probe_run.hpp"

#include <base/quote.hpp>

namespace ambro::probes {

int exit_status(const ProbeResult& result, Streams io)
{
    io.out.flush();
    if (!result) {
        io.err << "Error: " << base::quoted(result.error()) << '\n';
        io.err.flush();
        return 1;
    }
    io.err.flush();
    return *result;
}

} // namespace ambro::probes
