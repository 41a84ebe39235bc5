// One machine of a chain's head office, for the tests of several machines on
// one server account set: a program of its own, started with its own data
// and settings folders, reaching the server over TCP through the data layer.
//   machine writer <connection> <writer> <seconds>
//       commits batches of rows in BEGIN TRAN ... COMMIT for that long, and
//       at least until the first of the batches that fail on purpose (every
//       seventh fails at its end and is rolled back) however busy the machine. Prints
//       "C <batch>" for each batch the commit said was saved, "F <batch>" for
//       each that failed (and why, after it), as each happens.
//   machine reader <connection> <stop file>
//       runs the report of the writers' rows again and again until the stop
//       file is there; its lock waits are bounded at one second (a longer
//       one fails the run). Prints "R <ms> <end> <imported rows> <rows>" per
//       run (end: the machine's steady clock in ms), "E <why>" per failure.
//   machine lock <props> <station>
//       takes the task 2|CG_Order|2024|3 at that station and prints
//       "T <task number>" (0: refused); then, for each line read: "commit"
//       releases it ("K 1" or "K 0"), "take" tries again ("T <n>").
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/vb/error.h"

namespace {

using vb::Variant;

constexpr int kBatchRows = 20;

com::Ptr<ado::Connection> Open(const std::string& text, int lockWait = 15) {
    auto cn = com::New<ado::Connection>();
    cn->SetConnectionTimeout(lockWait);
    cn->SetCursorLocation(ado::adUseClient);
    cn->Open(text);
    return cn;
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

int Writer(const std::string& text, int writer, int seconds) {
    auto cn = Open(text);
    const auto start = std::chrono::steady_clock::now();
    for (int batch = 1; Seconds(start) < seconds || batch <= 7; ++batch) {
        const bool failing = batch % 7 == 0;
        try {
            cn->BeginTrans();
            for (int row = 1; row <= kBatchRows; ++row)
                ado::Exec(*cn, "INSERT INTO T_Load (FWriter, FBatch, FRow, FQty) VALUES (?, ?, ?, ?)",
                          {writer, batch, row, row});
            // Every writer's batch counts its rows in one shared row: the
            // writers meet each other's locks there and wait for them.
            ado::Exec(*cn, "UPDATE T_LoadCount SET FRows = FRows + ? WHERE FID = 1", {kBatchRows});
            // A key that is there already: the batch fails at its end.
            if (failing) ado::Exec(*cn, "INSERT INTO T_Load (FWriter, FBatch, FRow, FQty) VALUES (?, ?, 1, 0)",
                                   {writer, batch});
            cn->CommitTrans();
            std::printf("C %d\n", batch);
        } catch (const vb::Error& e) {
            if (cn->InTransaction()) {
                try {
                    cn->RollbackTrans();
                } catch (const vb::Error&) {
                }
            }
            std::string why = e.Description();
            for (char& c : why)
                if (c == '\n') c = ' ';
            std::printf("F %d %s\n", batch, why.c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}

int Reader(const std::string& text, const std::string& stopFile) {
    // A lock wait longer than a second fails the run (the lock's wait is the open's).
    auto cn = Open(text, 1);
    std::error_code ec;
    while (!std::filesystem::exists(stopFile, ec)) {
        const auto run = std::chrono::steady_clock::now();
        try {
            auto rs = cn->Execute(
                "SELECT w.FWriter, COUNT(*) AS FRows, SUM(w.FQty) AS FQty, "
                "(SELECT COUNT(*) FROM T_Select WHERE FSelSvr LIKE 'LOADSEL%') AS FImported "
                "FROM T_Load w GROUP BY w.FWriter ORDER BY w.FWriter");
            long rows = 0, imported = 0;
            for (; !rs->Eof(); rs->MoveNext()) {
                rows += rs->Value(1).ToLong();
                imported = rs->Value(3).ToLong();
            }
            const long end = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count());
            std::printf("R %ld %ld %ld %ld\n", long(Seconds(run) * 1000), end, imported, rows);
        } catch (const vb::Error& e) {
            std::string why = e.Description();
            for (char& c : why)
                if (c == '\n') c = ' ';
            std::printf("E %s\n", why.c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}

int Lock(const std::string& props, const std::string& station) {
    Variant mutex(com::CreateObject("QELNetControl.Mutex"));
    Variant p = props, st = station;
    int32_t task = 0;
    auto take = [&] {
        Variant sub = 2, func = "CG_Order", type = Variant::Integer(1), year = Variant::Integer(2024),
                period = Variant::Integer(3);
        task = com::Call(mutex, "TaskExec", com::ByRef(p), com::ByRef(sub), com::ByRef(func), com::ByRef(st),
                         com::ByRef(type), com::ByRef(year), com::ByRef(period))
                   .ToLong();
        std::printf("T %d\n", int(task));
    };
    take();
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "commit") {
            Variant t = task;
            std::printf("K %d\n", com::Call(mutex, "CommitTask", com::ByRef(p), com::ByRef(t)).ToBool() ? 1 : 0);
        } else if (line == "take") {
            take();
        }
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "writer" && argc == 5) return Writer(argv[2], std::stoi(argv[3]), std::stoi(argv[4]));
        if (mode == "reader" && argc == 4) return Reader(argv[2], argv[3]);
        if (mode == "lock" && argc == 4) return Lock(argv[2], argv[3]);
    } catch (const vb::Error& e) {
        std::fprintf(stderr, "%d:%s\n", int(e.Number()), e.Description().c_str());
        return 1;
    }
    std::fprintf(stderr, "usage: machine writer <connection> <writer> <seconds> | reader <connection> <stop file> | "
                         "lock <props> <station>\n");
    return 2;
}
