// Reads and writes registry hives for the registry tests, as another process.
//   regstore_child set <hive> <path> <name> <sz|dword|binary|expand> <data>
//   regstore_child get <hive> <path> <name>        prints type:text, or "missing"
//   regstore_child fill <hive> <prefix> <count>    writes <prefix>\<i> = i, one change each
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/vb/error.h"
#include "platform/win/registry.h"

using namespace win;

namespace {

Hive HiveOf(const std::string& s) {
    if (s == "HKCR") return Hive::ClassesRoot;
    if (s == "HKLM") return Hive::LocalMachine;
    return Hive::CurrentUser;
}

RegValue ValueOf(const std::string& type, const std::string& data) {
    if (type == "dword") return RegValue::Dword(uint32_t(std::stoul(data)));
    if (type == "binary") return RegValue::Binary(std::vector<uint8_t>(data.begin(), data.end()));
    if (type == "expand") return RegValue::ExpandSz(data);
    return RegValue::Sz(data);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string cmd = argv[1];
    const Hive hive = HiveOf(argv[2]);
    try {
        if (cmd == "set" && argc == 7) {
            RegSetValue(hive, argv[3], argv[4], ValueOf(argv[5], argv[6]));
        } else if (cmd == "get" && argc == 5) {
            auto v = RegQueryValue(hive, argv[3], argv[4]);
            if (!v) std::printf("missing\n");
            else std::printf("%u:%s\n", unsigned(v->type), v->ToString().c_str());
        } else if (cmd == "fill" && argc == 5) {
            const int count = std::atoi(argv[4]);
            for (int i = 0; i < count; ++i)
                RegSetValue(hive, std::string(argv[3]) + "\\" + std::to_string(i), "", RegValue::Dword(uint32_t(i)));
        } else {
            return 2;
        }
    } catch (const vb::Error& e) {
        std::fprintf(stderr, "%d %s\n", e.Number(), e.Description().c_str());
        return 1;
    }
    return 0;
}
