// Linked into every test program. Each test process gets a home of its own
// (HOME and the XDG folders: Qt's own settings, such as the file dialogs'
// recent places, the font and other caches), made here before anything reads
// them and removed when it ends, so nothing of the suite is written into the
// user's. ctest gives each program settings and data folders of its own; a
// program started by hand gets a temporary pair in that home, so it never
// writes into the user's own settings or registers its account sets in the
// user's login list. Programs the tests start inherit all of it.
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct TestHome {
    std::string dir;
    TestHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qel-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        dir = pattern;
        const std::pair<const char*, const char*> folders[] = {
            {"HOME", "/home"},          {"XDG_CONFIG_HOME", "/home/.config"}, {"XDG_DATA_HOME", "/home/.local/share"},
            {"XDG_CACHE_HOME", "/home/.cache"}, {"XDG_STATE_HOME", "/home/.local/state"}, {"XDG_RUNTIME_DIR", "/runtime"},
        };
        for (const auto& [name, folder] : folders) {
            std::error_code ec;
            std::filesystem::create_directories(dir + folder, ec);
            setenv(name, (dir + folder).c_str(), 1);
        }
        ::chmod((dir + "/runtime").c_str(), 0700);   // Qt refuses a runtime folder others may enter
        const char* config = getenv("QEL_CONFIG_DIR");
        if (!config || !*config) setenv("QEL_CONFIG_DIR", (dir + "/config").c_str(), 1);
        const char* data = getenv("QEL_DATA_DIR");
        if (!data || !*data) setenv("QEL_DATA_DIR", (dir + "/data").c_str(), 1);
    }
    ~TestHome() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

// Before the other objects of the program are made: none of them may read the user's home.
[[gnu::init_priority(101)]] TestHome home;

}  // namespace

// In the programs that use the VB runtime, the clock is held for the whole
// run of the program, SQL's with it: the day a test takes, the day its demo
// account set was made on and the day the code under test and its statements
// take are one, also when the run passes midnight. A test that lets the
// clock run has it held again (at a new moment) for the next one.
namespace vb {
[[gnu::weak]] void HoldClock(bool hold);
}

namespace {

class HoldTheClock : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        if (vb::HoldClock) vb::HoldClock(true);
    }
    void OnTestStart(const ::testing::TestInfo&) override {
        if (vb::HoldClock) vb::HoldClock(true);   // keeps a held clock's moment
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        if (vb::HoldClock) vb::HoldClock(false);
    }
};

const bool clockHeld = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new HoldTheClock);
    return true;
}();

}  // namespace
