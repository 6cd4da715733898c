#pragma once

// The phone-like peer for the sync tests; a test that cannot run it skips, or fails under CI.

#include "grayjay_peer/python_peer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace ambro::sync::testing {

using grayjay_peer::debian_python;
using grayjay_peer::find_event;
using grayjay_peer::member;
using grayjay_peer::number_of;
using grayjay_peer::python_peer_missing;
using grayjay_peer::PythonPeer;
using grayjay_peer::text_of;

// Skips outside CI; under CI=true a missing peer fails the test.
#define AMBRO_REQUIRE_PYTHON_PEER()                                                                                    \
    do {                                                                                                               \
        std::string missing = ::grayjay_peer::python_peer_missing();                                                   \
        if (!missing.empty()) {                                                                                        \
            const char* ci = std::getenv("CI");                                                                        \
            if (ci && std::string(ci) == "true") FAIL() << missing;                                                    \
            GTEST_SKIP() << missing;                                                                                   \
        }                                                                                                              \
    } while (0)

} // namespace ambro::sync::testing
