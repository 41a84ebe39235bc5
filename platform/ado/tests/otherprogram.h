#pragma once
// Another program on the same database file: a child process with a SQLite
// connection of its own (SQLite's own NOCASE, none of this system's rules),
// running the statements it is sent one at a time and answering each, so a
// test knows which locks it holds when. It ends, and lets go of its locks,
// when the test drops it.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace adotest {

class OtherProgram {
public:
    explicit OtherProgram(const std::string& file) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only its own two pipes: another child's pipe held open here
            // would keep that child from seeing its end.
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != in[0] && fd != out[1]) ::close(fd);
            Serve(file, in[0], out[1]);
            ::_exit(0);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~OtherProgram() { End(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Runs one SQL text (no line breaks) and waits for it: "" when it ran,
    // else SQLite's message.
    std::string Run(const std::string& sql) {
        const std::string line = sql + "\n";
        if (::write(to_, line.data(), line.size()) != ssize_t(line.size())) return "not running";
        std::string answer;
        char c;
        while (::read(from_, &c, 1) == 1 && c != '\n') answer += c;
        return answer;
    }
    // Ends the program: its connection closes and its locks go.
    void End() {
        if (pid_ <= 0) return;
        ::close(to_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(from_);
        pid_ = -1;
    }

private:
    static void Serve(const std::string& file, int in, int out) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        std::string line;
        char c;
        while (::read(in, &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            char* err = nullptr;
            std::string answer;
            if (sqlite3_exec(db, line.c_str(), nullptr, nullptr, &err) != SQLITE_OK) answer = err ? err : "error";
            sqlite3_free(err);
            answer += '\n';
            if (::write(out, answer.data(), answer.size()) < 0) break;
            line.clear();
        }
        sqlite3_close(db);
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

}  // namespace adotest
