/*
 * Builds the message for a failed run by putting a fixed phrase, chosen by the error's kind, in
 * front of the detail.
 */
#include "kesto_spawn/run.hpp"

#include <fmt/format.h>

namespace kesto_spawn {

std::string SpawnError::text() const
{
    switch (kind) {
    case Kind::NotRunnable: return fmt::format("not runnable: {}", detail);
    case Kind::TimedOut: return fmt::format("timed out after {}", detail);
    case Kind::Stopped: return "stopped";
    case Kind::OutputTooLarge: return fmt::format("output exceeded the cap of {}", detail);
    case Kind::InvalidArgument: return fmt::format("invalid argument: {}", detail);
    case Kind::System: return fmt::format("process error: {}", detail);
    }
    // Reached only for a kind that no case names, where the bare detail is returned.
    return detail;
}

} // namespace kesto_spawn
