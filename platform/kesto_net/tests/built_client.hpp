#pragma once

#include "kesto_net/http/client.hpp"

#include <gtest/gtest.h>

namespace kesto_net::http {

// Builds the client or fails the test that asked for it.
inline Client built(const ClientBuilder& builder)
{
    auto client = builder.build();
    EXPECT_TRUE(client) << client.error().text();
    return *client;
}

} // namespace kesto_net::http
