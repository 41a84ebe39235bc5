#pragma once
// The tsql command-line tool run as a program (TSQL_TOOL names it): what it
// printed on each stream and how it ended.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ado/tests/ado_fixture.h"

namespace adotest {

struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string ShellQuoted(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'') r += "'\\''";
        else r += c;
    }
    return r + "'";
}

// Runs the tool with args; asUser: through setpriv as that user.
inline ToolRun Tsql(const std::vector<std::string>& args, const std::string& asUser = {}) {
    const std::string errFile = NewDatabaseFile("stderr") + ".txt";
    std::string cmd;
    if (!asUser.empty()) cmd = "setpriv --reuid=" + asUser + " --regid=" + asUser + " --clear-groups -- ";
    cmd += ShellQuoted(TSQL_TOOL);
    for (const auto& a : args) cmd.append(" ").append(ShellQuoted(a));
    cmd.append(" 2>").append(ShellQuoted(errFile));
    ToolRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadAll(errFile);
    return r;
}

}  // namespace adotest
