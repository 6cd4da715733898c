/*
 * Runs a child in its own process group and gathers its output and exit status in one poll loop.
 * `run` opens the pipes, `SpawnSetup` describes the child's side, and the loop goes on until the
 * child is reaped and both streams have ended, or leaves early through `failed`. A stop request
 * reaches the loop as a byte in a third pipe. A shared set of group leaders lets `stop_all_runs`
 * find the children of other threads; a pid must leave it before being reaped.
 */
#include "kesto_spawn/run.hpp"

#include "base/unique_fd.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <set>
#include <stop_token>
#include <system_error>
#include <utility>

#include <kesto_runtime/workers.hpp>

extern char** environ;

namespace kesto_spawn {
namespace {

using SteadyClock = std::chrono::steady_clock;

using Fd = base::UniqueFd;

struct Pipe {
    Fd read;
    Fd write;
};

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

SpawnError system_error(std::string_view what, int error)
{
    return {SpawnError::Kind::System, fmt::format("{}: {}", what, errno_text(error))};
}

// O_CLOEXEC is set as the pipe is made, so a child that another thread spawns and execs at that
// moment cannot keep a write end and hold back the end of file.
std::expected<Pipe, SpawnError> open_pipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(system_error("pipe", errno));
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// Whole seconds are shortened: 3000 ms reads "3 s", 1500 ms reads "1500 ms".
std::string duration_text(std::chrono::milliseconds timeout)
{
    if (timeout.count() % 1000 == 0) return fmt::format("{} s", timeout.count() / 1000);
    return fmt::format("{} ms", timeout.count());
}

int reap(pid_t pid)
{
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return raw;
}

// Leaders of the groups of running children. A pid leaves before its child is reaped, so while
// listed it still names the group.
struct Running {
    std::mutex mutex;
    std::set<pid_t> leaders;
};

// Never destroyed: a run on a worker thread may still end after exit began.
Running& running()
{
    static auto* instance = new Running;
    return *instance;
}

void add_running(pid_t pid)
{
    std::lock_guard lock(running().mutex);
    running().leaders.insert(pid);
}

// Erases under the lock and waits outside it. `stop_all_runs` signals under the same mutex, so it
// either finds a pid that is still unreaped or does not find it at all, and a slow exit blocks no
// other run.
void reap_running(pid_t pid)
{
    {
        std::lock_guard lock(running().mutex);
        running().leaders.erase(pid);
    }
    reap(pid);
}

// The child is not reaped before this, so its pid still names the group and cannot be reused.
void kill_group_and_reap(pid_t pid)
{
    ::killpg(pid, SIGKILL);
    reap_running(pid);
}

// Owns both spawn objects from init to destroy; a copy would destroy the same contents twice, so
// copying is off.
class SpawnSetup {
public:
    SpawnSetup()
    {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attr_);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Returns 0 or the error code of the first step that failed. The child performs the file
    // actions in the order they are added, so both dup2 steps must precede the closefrom, which
    // closes the pipes' original descriptors. The copies at 1 and 2 do not carry close-on-exec and
    // so survive the exec.
    int prepare(int stdout_fd, int stderr_fd)
    {
        if (int e = ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0)) return e;
        if (int e = ::posix_spawn_file_actions_adddup2(&actions_, stdout_fd, 1)) return e;
        if (int e = ::posix_spawn_file_actions_adddup2(&actions_, stderr_fd, 2)) return e;
        // Descriptors that other code opened without O_CLOEXEC must not leak into the child either.
        if (int e = ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3)) return e;

        sigset_t empty;
        sigset_t all;
        sigemptyset(&empty);
        sigfillset(&all);
        // Blocked and ignored signals are inherited through exec. The child starts with none
        // blocked and all at their default, whatever the calling thread has set.
        if (int e = ::posix_spawnattr_setsigmask(&attr_, &empty)) return e;
        if (int e = ::posix_spawnattr_setsigdefault(&attr_, &all)) return e;
        // Group 0 means a new group named by the child's own pid, which is why the pid can be
        // given to killpg.
        if (int e = ::posix_spawnattr_setpgroup(&attr_, 0)) return e;
        return ::posix_spawnattr_setflags(&attr_,
                                          POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attr() const { return &attr_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

// The child receives C strings, so a NUL byte would silently cut the text short.
std::expected<void, SpawnError> check_text(std::string_view what, std::string_view text)
{
    if (text.find('\0') == std::string_view::npos) return {};
    return std::unexpected(SpawnError{SpawnError::Kind::InvalidArgument, fmt::format("{} holds a NUL byte", what)});
}

struct Stream {
    Fd fd;
    std::string* sink;
};

enum class ReadResult { More, Eof, OverCap };

// One read per call, so the loop gets back to its deadline between chunks. The cap is tested after
// appending: with a cap of 10, 10 bytes pass and 11 are OverCap. A read error other than EINTR or
// EAGAIN ends the stream like an end of file.
ReadResult drain(Stream& stream, std::size_t cap)
{
    std::array<char, 64 * 1024> buffer;
    ssize_t n = ::read(stream.fd.get(), buffer.data(), buffer.size());
    if (n < 0) return errno == EINTR || errno == EAGAIN ? ReadResult::More : ReadResult::Eof;
    if (n == 0) return ReadResult::Eof;
    stream.sink->append(buffer.data(), static_cast<std::size_t>(n));
    return stream.sink->size() > cap ? ReadResult::OverCap : ReadResult::More;
}

// Rounds up, so 0.4 ms left gives 1 and a 0 means that the deadline has really passed. Longer
// waits are cut into slices of 60 s, which also keeps the cast to int in range.
int poll_timeout_ms(SteadyClock::time_point deadline)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

} // namespace

std::expected<Output, SpawnError> run(std::string_view program, const std::vector<std::string>& args, Limits limits,
                                      std::stop_token stop)
{
    // Taken first, so checks and set-up count against the time-out too.
    const auto deadline = SteadyClock::now() + limits.timeout;
    if (program.empty()) return std::unexpected(SpawnError{SpawnError::Kind::NotRunnable, "empty program name"});
    if (auto ok = check_text("program name", program); !ok) return std::unexpected(ok.error());
    for (const auto& arg : args) {
        if (auto ok = check_text("argument", arg); !ok) return std::unexpected(ok.error());
    }

    auto out_pipe = open_pipe();
    if (!out_pipe) return std::unexpected(out_pipe.error());
    auto err_pipe = open_pipe();
    if (!err_pipe) return std::unexpected(err_pipe.error());
    // A stop request writes here, so that the wait below wakes for it.
    auto stop_pipe = open_pipe();
    if (!stop_pipe) return std::unexpected(stop_pipe.error());
    // The thread that requests a stop must not block on a full pipe; one unread byte is enough to
    // wake the poll.
    if (::fcntl(stop_pipe->write.get(), F_SETFL, O_NONBLOCK) != 0) return std::unexpected(system_error("fcntl", errno));

    SpawnSetup setup;
    if (int e = setup.prepare(out_pipe->write.get(), err_pipe->write.get())) {
        return std::unexpected(system_error("spawn setup", e));
    }

    // A string_view need not end in a NUL, so the name is copied for the C call.
    std::string program_name(program);
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(program_name.data());
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (int e = ::posix_spawnp(&pid, program_name.c_str(), setup.actions(), setup.attr(), argv.data(), environ)) {
        if (e == ENOENT || e == EACCES || e == ENOEXEC || e == ENOTDIR || e == ELOOP || e == ENAMETOOLONG) {
            return std::unexpected(
                SpawnError{SpawnError::Kind::NotRunnable, fmt::format("{}: {}", program, errno_text(e))});
        }
        return std::unexpected(system_error("spawn", e));
    }
    // From here on a child exists, and each way out has to reap it.
    add_running(pid);
    // While this process held a write end, the streams would never reach end of file.
    out_pipe->write.reset();
    err_pipe->write.reset();
    // glibc 2.36 declares pidfd_open without C linkage; the system call has none of that.
    Fd child(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (child.get() < 0) {
        int e = errno;
        kill_group_and_reap(pid);
        return std::unexpected(system_error("pidfd_open", e));
    }
    auto wake_for_stop = [fd = stop_pipe->write.get()] {
        char byte = 1;
        [[maybe_unused]] auto written = ::write(fd, &byte, 1);
    };
    // If the stop was requested earlier, the constructor runs the callback at once and the byte
    // waits for the first poll. The callbacks are declared after `stop_pipe`, so they are gone
    // before its descriptor closes.
    std::stop_callback on_stop(stop, wake_for_stop);
    // No child outlives the process: one started after the end began is stopped at once.
    std::stop_callback on_end(kesto_runtime::workers::ending(), wake_for_stop);

    Output output;
    std::array<Stream, 2> streams{Stream{std::move(out_pipe->read), &output.stdout_bytes},
                                  Stream{std::move(err_pipe->read), &output.stderr_bytes}};
    bool exited = false;
    auto failed = [&](SpawnError error) {
        if (!exited) kill_group_and_reap(pid); // once reaped, the pid may name someone else
        return std::unexpected(std::move(error));
    };

    // Either side can finish first: a child may exit with output still unread, or close its output
    // and keep running.
    while (!exited || streams[0].fd.get() >= 0 || streams[1].fd.get() >= 0) {
        // Slots: the two streams while open, the child until it exits, the stop pipe.
        std::array<pollfd, 4> fds{};
        std::array<Stream*, 4> polled{};
        nfds_t count = 0;
        for (auto& stream : streams) {
            if (stream.fd.get() < 0) continue;
            fds[count] = {stream.fd.get(), POLLIN, 0};
            polled[count++] = &stream;
        }
        // With both streams open and the child alive, the slots are 0 and 1, 2 for the child and 3
        // for the stop pipe. After the exit `child_slot` is 4 and `count` at most 3, so the test
        // below fails.
        const nfds_t child_slot = exited ? fds.size() : count;
        if (!exited) fds[count++] = {child.get(), POLLIN, 0};
        const nfds_t stop_slot = count;
        fds[count++] = {stop_pipe->read.get(), POLLIN, 0};

        int timeout_ms = poll_timeout_ms(deadline);
        // Checked on each turn, so a child that writes without pause cannot outrun the deadline.
        if (timeout_ms == 0) return failed({SpawnError::Kind::TimedOut, duration_text(limits.timeout)});
        int ready = ::poll(fds.data(), count, timeout_ms);
        if (ready < 0 && errno != EINTR) return failed(system_error("poll", errno));
        // An interrupted poll or a finished slice just goes round again.
        if (ready <= 0) continue;
        if (fds[stop_slot].revents != 0) return failed({SpawnError::Kind::Stopped, "stop requested"});
        if (child_slot < count && fds[child_slot].revents != 0) {
            // Read the status without reaping: the unreaped leader keeps its group id from being
            // reused while what is left of the group is killed. Then reap.
            siginfo_t info{};
            if (::waitid(P_PIDFD, static_cast<id_t>(child.get()), &info, WEXITED | WNOWAIT) != 0)
                return failed(system_error("waitid", errno));
            ::killpg(pid, SIGKILL);
            // `si_status` is the exit code after a normal exit, else the signal: exit 3 gives {3,
            // 0}, a SIGKILL gives {nullopt, 9}.
            output.status =
                info.si_code == CLD_EXITED ? ExitStatus{info.si_status, 0} : ExitStatus{std::nullopt, info.si_status};
            reap_running(pid);
            exited = true;
            // Output still in the pipes is read on later turns, with the child's slot gone.
            continue;
        }
        // `polled` is null for the child and stop slots. Any event leads to a read, a bare hang-up
        // included, since that read is what reports the end of file.
        for (nfds_t i = 0; i < count; ++i) {
            if (polled[i] == nullptr || fds[i].revents == 0) continue;
            switch (drain(*polled[i], limits.output_cap)) {
            case ReadResult::More: break;
            case ReadResult::Eof: polled[i]->fd.reset(); break;
            case ReadResult::OverCap:
                return failed({SpawnError::Kind::OutputTooLarge, fmt::format("{} bytes", limits.output_cap)});
            }
        }
    }
    // A non-zero exit or death by a signal also arrives here; it is told by `status`, not as a
    // SpawnError.
    return output;
}

// Only signals; each `run` sees its child end and reaps it itself. Holding the lock throughout
// keeps the listed pids from being reaped meanwhile.
void stop_all_runs()
{
    std::lock_guard lock(running().mutex);
    for (pid_t leader : running().leaders) ::killpg(leader, SIGKILL);
}

} // namespace kesto_spawn
