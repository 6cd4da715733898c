/*
 * Starts a Python script as a child process from a background thread and turns what it writes into
 * JSON trees. The constructor waits for a hello file whose path it hands to the script; port, key
 * and invite are then looked up in that parsed file. Reports and diagnostics come from the
 * captured output, which is there only once the background thread has finished. reports() joins
 * that thread, so call it before diagnostics().
 */
#pragma once

// Runs tools/grayjay_peer/peer.py on 127.0.0.1 and collects what it reported; for the tests and
// benchmarks that play the desktop against a phone-like peer.

#include "kesto_spawn/run.hpp"
#include "test_support/files.hpp"
#include "test_support/temp_dir.hpp"
#include "json/json.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace grayjay_peer {

inline constexpr const char* debian_python = "/usr/bin/python3";

// Empty when the peer can run; otherwise why not.
inline std::string python_peer_missing()
{
    if (!std::filesystem::exists(debian_python)) return "python3 is not installed";
    auto probe = kesto_spawn::run(debian_python, {"-c", "import dissononce"}, {4096, std::chrono::seconds(30)});
    if (!probe || !probe->status.success()) return "python3-dissononce is not installed";
    return {};
}

// Gives the first match in member order, or null when the tree is not an object or lacks the key.
// The pointer aims into `tree` and must not outlive it.
inline const json::Tree* member(const json::Tree& tree, std::string_view key)
{
    auto* object = std::get_if<json::Tree::Object>(&tree.value);
    if (!object) return nullptr;
    for (const auto& each : *object)
        if (each.key == key) return &each.value;
    return nullptr;
}

inline std::string text_of(const json::Tree* tree)
{
    if (!tree) return {};
    auto* text = std::get_if<std::string>(&tree->value);
    return text ? *text : std::string();
}

// Tries both integer alternatives, so a number is found whichever of the two holds it. Null and
// every other type give -1.
inline std::int64_t number_of(const json::Tree* tree)
{
    if (!tree) return -1;
    if (auto* value = std::get_if<std::int64_t>(&tree->value)) return *value;
    if (auto* value = std::get_if<std::uint64_t>(&tree->value)) return static_cast<std::int64_t>(*value);
    return -1;
}

class PythonPeer {
public:
    explicit PythonPeer(std::vector<std::string> args)
    {
        std::filesystem::path hello = dir_ / "hello.json";
        // The script path must come first, because the interpreter takes it as the program to run
        // and passes on what follows.
        args.insert(args.begin(), AMBRO_GRAYJAY_PEER_SCRIPT);
        args.push_back("--hello-file");
        args.push_back(hello.string());
        // The run blocks until the child ends, hence a thread of its own. It copies `args`, since
        // the parameter dies with the constructor, and writes result_, which is therefore settled
        // only after a join.
        runner_ = std::thread([this, args] {
            result_ = kesto_spawn::run(debian_python, args, {16 << 20, std::chrono::seconds(90)});
        });
        // Bounded wait for the peer to listen; returns as soon as it does.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(hello) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto parsed = json::decode_document<json::Tree>(test_support::read_file(hello));
        if (parsed) hello_ = std::move(*parsed);
    }
    ~PythonPeer()
    {
        // The thread uses members of this object, so it has to end before they are destroyed;
        // destroying a joinable std::thread would also terminate the process.
        if (runner_.joinable()) runner_.join();
    }

    bool ready() const { return member(hello_, "port") != nullptr; }
    std::string invite() const { return text_of(member(hello_, "invite")); }
    std::string public_key() const { return text_of(member(hello_, "publicKey")); }
    std::int32_t port() const { return static_cast<std::int32_t>(number_of(member(hello_, "port"))); }

    // With --phones N: each phone's key, port and invite, in order (the first is the one above).
    struct Phone {
        std::string public_key;
        std::int32_t port = 0;
        std::string invite = {};
    };
    std::vector<Phone> phones() const
    {
        std::vector<Phone> out;
        const json::Tree* list = member(hello_, "phones");
        auto* items = list ? std::get_if<json::Tree::Array>(&list->value) : nullptr;
        if (!items) return out;
        for (const json::Tree& each : *items)
            out.push_back({text_of(member(each, "publicKey")),
                           static_cast<std::int32_t>(number_of(member(each, "port"))),
                           text_of(member(each, "invite"))});
        return out;
    }

    // Waits for the peer to finish its steps; its reports, one JSON object per line.
    std::vector<json::Tree> reports()
    {
        // The check allows repeated calls: a later one skips the join and parses the same output
        // again.
        if (runner_.joinable()) runner_.join();
        std::vector<json::Tree> lines;
        // The optional is empty until the run has stored its outcome; the expected inside it holds
        // an error when the run failed. Either way the list is empty.
        if (!result_ || !*result_) return lines;
        std::istringstream in((*result_)->stdout_bytes);
        std::string line;
        while (std::getline(in, line))
            if (auto parsed = json::decode_document<json::Tree>(line)) lines.push_back(std::move(*parsed));
        return lines;
    }

    std::string diagnostics() const
    {
        if (!result_ || !*result_) return "peer did not run";
        return (*result_)->stdout_bytes + (*result_)->stderr_bytes;
    }

private:
    test_support::TempDir dir_;
    json::Tree hello_;
    std::thread runner_;
    std::optional<std::expected<kesto_spawn::Output, kesto_spawn::SpawnError>> result_;
};

// The result points into `reports`, so keep that vector in a variable rather than passing the
// temporary that reports() returns.
inline const json::Tree* find_event(const std::vector<json::Tree>& reports, std::string_view event)
{
    for (const json::Tree& report : reports)
        if (text_of(member(report, "event")) == event) return &report;
    return nullptr;
}

} // namespace grayjay_peer
