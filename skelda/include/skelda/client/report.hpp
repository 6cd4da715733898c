#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace skelda {

enum class ReportLevel : std::uint8_t { Debug, Warning, Error };

// One request and its reply as a report sink sees it. Cookies never appear and the
// Authorization value is redacted.
struct RequestReport {
    std::string package;
    std::string version;
    ReportLevel level = ReportLevel::Debug;
    std::string operation; // "search(rust)"
    std::optional<std::string> error;
    std::vector<std::string> msgs;
    std::string url;
    std::string method;
    std::map<std::string, std::string> request_headers;
    std::optional<std::string> request_body;
    std::uint16_t status = 0;
    std::string response_body;
};

// Receives the final outcome of queries that failed on a status or on data, that came with
// warnings, or that asked for a report. The program installs none.
class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void report(const RequestReport& report) = 0;
};

} // namespace skelda
