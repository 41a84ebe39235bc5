#pragma once
// A demo account set for one test program, made by the account-set library
// in the temporary folder and registered in the program's own registry as
// the only account set the login offers. Its users have their documented
// passwords.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "accountset/accountset.h"

namespace console::test {

inline constexpr const char* kAdmin = "administrator";
inline constexpr const char* kAdminPassword = "admin123";
inline constexpr const char* kDemoName = "惠民连锁演示账套";

struct DemoAcctSet {
    std::string file;
    int id = 0;
};

inline const DemoAcctSet& Demo() {
    static DemoAcctSet d = [] {
        DemoAcctSet s;
        auto dir = std::filesystem::temp_directory_path() / ("qel-console-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        s.file = (dir / "demo.db").string();
        accountset::Create(s.file);
        for (const auto& e : accountset::RegisteredAccountSets()) accountset::UnregisterAccountSet(e.id);
        s.id = accountset::RegisterAccountSet(kDemoName, s.file);
        std::atexit([] { std::filesystem::remove_all(std::filesystem::path(Demo().file).parent_path()); });
        return s;
    }();
    return d;
}

}  // namespace console::test
