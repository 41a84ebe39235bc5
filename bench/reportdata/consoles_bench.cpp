// Several consoles at work on one account set: 8 processes (and 1), each
// opening a mix of five area reports one after another as the console opens
// them (a new data-server component for every report, given the login's
// property string, so that every report opens the login's connection text),
// for a fixed time; counted: the reports all of them answered in that time,
// per second. On a scale-100 server set against a file set made for the
// same day and scale (the file is the anchor), each run of the file and of
// the server in turn, the server first for 8 consoles and the file first
// for 1.
//
// Each console process first opens every report of the mix once, untimed,
// then waits until all are ready; from then on each opens the mix in turn
// (each console beginning at another report of it) until the time is over.
// A report is counted when it ends within the time; the one a console is
// opening when the time ends is not, and the next run starts when every
// console has ended.
//
// QEL_BENCH_SECONDS=<n> runs each for n seconds (60 unless given).
// Counters: server_per_s, file_per_s, ratio (server over file), the load
// average over the last minute when the case ended.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "accountset/accountset.h"
#include "bench/reportdata/anchors.h"
#include "bench/reportdata/sets.h"
#include "bench/reportdata/tally.h"
#include "platform/vb/error.h"

namespace {

constexpr int kScale = 100;

// The mix: a report of each area's data server (sales, purchases, retail,
// members) and the receivables, from a few milliseconds to seconds.
const char* const kMix[] = {"10304_SalesRanking", "10211_PurchaseOrders", "10803_RetailSummary", "10901_CardChanges",
                            "10504_ReceivableBalance"};
constexpr int kMixSize = int(sizeof kMix / sizeof kMix[0]);

const rdbench::Case& CaseNamed(const std::string& name) {
    for (const rdbench::Case& c : rdbench::Cases())
        if (name == c.name) return c;
    throw std::runtime_error("no report case " + name);
}

int Seconds() {
    const char* given = std::getenv("QEL_BENCH_SECONDS");
    return given && std::atoi(given) > 0 ? std::atoi(given) : 60;
}

// ---------------------------------------------------------------- a console
// A console process: `--console <props> <first> <seconds>`. It writes 'r'
// when it has opened each report once, then waits for a byte on its input,
// then writes 'd' for every report it opened until the time was over (and
// 'e' with the message on its error output when one fails).
int Console(const std::string& props, int first, int seconds) {
    accountset::RegisterProcedures();
    std::vector<const rdbench::Case*> mix;
    std::vector<rdbench::Entries> filters;
    for (const char* name : kMix) {
        mix.push_back(&CaseNamed(name));
        // (The form holds its filter before it calls.)
        filters.push_back(mix.back()->filter());
    }
    auto say = [](char c) { return ::write(STDOUT_FILENO, &c, 1) == 1; };
    try {
        for (int i = 0; i < kMixSize; ++i) rdbench::ReadReport(*mix[size_t(i)], props, filters[size_t(i)]);
        if (!say('r')) return 1;
        char go = 0;
        if (::read(STDIN_FILENO, &go, 1) != 1) return 1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (int i = first; std::chrono::steady_clock::now() < end; ++i) {
            const size_t at = size_t(i % kMixSize);
            rdbench::ReadReport(*mix[at], props, filters[at]);
            if (!say('d')) return 1;
        }
    } catch (const vb::Error& e) {
        say('e');
        std::fprintf(stderr, "console: %s\n", e.Description().c_str());
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- the run
struct Child {
    pid_t pid = -1;
    int go = -1;     // its input
    int said = -1;   // its output
};

const char* Self() {
    static std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return self.c_str();
}

Child Start(const std::string& props, int first, int seconds) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string firstText = std::to_string(first), secondsText = std::to_string(seconds);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execl(Self(), Self(), "--console", props.c_str(), firstText.c_str(), secondsText.c_str(), nullptr);
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    return {pid, in[1], out[0]};
}

// The reports per second that n consoles answered on the set of props, or
// an error.
double ReportsPerSecond(const std::string& props, int n, std::string& error) {
    const int seconds = Seconds();
    std::vector<Child> children;
    for (int i = 0; i < n; ++i) children.push_back(Start(props, i % kMixSize, seconds));
    // Every console ready (each report opened once), or one failed.
    for (Child& c : children) {
        char r = 0;
        if (::read(c.said, &r, 1) != 1 || r != 'r') error = "a console failed before the run";
    }
    long done = 0;
    if (error.empty()) {
        const auto start = std::chrono::steady_clock::now(), end = start + std::chrono::seconds(seconds);
        for (Child& c : children) {
            const char go = 'g';
            if (::write(c.go, &go, 1) != 1) error = "a console did not start";
        }
        std::vector<pollfd> fds;
        for (Child& c : children) fds.push_back({c.said, POLLIN, 0});
        for (auto now = start; now < end && error.empty(); now = std::chrono::steady_clock::now()) {
            const int wait = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1;
            if (::poll(fds.data(), fds.size(), wait) <= 0) continue;
            if (std::chrono::steady_clock::now() >= end) break;
            for (pollfd& f : fds) {
                if (!(f.revents & (POLLIN | POLLHUP))) continue;
                char buf[64];
                const ssize_t got = ::read(f.fd, buf, sizeof buf);
                if (got <= 0) {
                    f.fd = -f.fd - 1;   // ended: no longer watched
                    continue;
                }
                for (ssize_t k = 0; k < got; ++k) {
                    if (buf[k] == 'd') ++done;
                    else error = "a report failed (see above)";
                }
            }
        }
    }
    // The consoles end their last report; the next run starts without them.
    for (Child& c : children) {
        ::close(c.go);
        int status = 0;
        waitpid(c.pid, &status, 0);
        if (error.empty() && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) error = "a console failed";
        ::close(c.said);
    }
    return double(done) / seconds;
}

struct Sets {
    std::string fileProps, serverProps;
    std::unique_ptr<qel::test::PgDatabase> db;
};

Sets& TheSets() {
    static Sets s = [] {
        Sets s;
        s.fileProps = rdbench::Props(accountset::ConnectionText(rdbench::FileSet(kScale)));
        s.db = rdbench::ServerSet(kScale, "bench_consoles");
        s.serverProps = rdbench::Props(s.db->ConnectionText());
        return s;
    }();
    return s;
}

void BM_Consoles(benchmark::State& state) {
    Sets& s = TheSets();
    const int n = int(state.range(0));
    double file = 0, server = 0;
    std::string error;
    for (auto _ : state) {
        if (n > 1) {
            server = ReportsPerSecond(s.serverProps, n, error);
            if (error.empty()) file = ReportsPerSecond(s.fileProps, n, error);
        } else {
            file = ReportsPerSecond(s.fileProps, n, error);
            if (error.empty()) server = ReportsPerSecond(s.serverProps, n, error);
        }
    }
    if (!error.empty()) return state.SkipWithError(error.c_str());
    state.counters["server_per_s"] = server;
    state.counters["file_per_s"] = file;
    state.counters["ratio"] = file > 0 ? server / file : 0;
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
    state.SetLabel("reports a second of all consoles; ratio = server / file (anchor: file)");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--console") == 0)
        return Console(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    // A console that ends early must not end the run with it.
    signal(SIGPIPE, SIG_IGN);
    benchmark::RegisterBenchmark(("BM_Consoles/scale:" + std::to_string(kScale)).c_str(), BM_Consoles)
        ->ArgName("consoles")
        ->Arg(8)
        ->Arg(1)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
