#pragma once

#include <optional>
#include <string>

namespace test_support {

// Sets (or, with no value, unsets) an environment variable for one scope and puts it back after.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace test_support
