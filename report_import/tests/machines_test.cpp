// Several machines on one account set in a PostgreSQL database (the suite's
// cluster, reached over TCP on 127.0.0.1 by a login of the test's own that
// is no superuser): each machine is a program of its own with its own data
// and settings folders and its own password file.
//  - The multi-user task lock: a task one machine holds is refused to another.
//  - For twenty seconds or more, four writers commit batches, two readers
//    run a report again and again, and a report package is imported:
//    afterwards every batch a writer was told was saved is there whole and
//    no failed one left a row; the readers never waited a second for a lock
//    and saw the import's rows all or none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <QProcess>
#include <QProcessEnvironment>

#include "accountset/accountset.h"
#include "cmake/testenv/pgtest.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "report_import/tests/pkgfixture.h"

namespace {

namespace fs = std::filesystem;

class Machines : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!qel::test::TestPgServer(server, why)) GTEST_SKIP() << why;
        base = fs::temp_directory_path() / ("qel-machines-" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base);
        db = std::make_unique<qel::test::PgDatabase>(server, "machines");
        login = std::make_unique<qel::test::PgLogin>(*db, "qel_console");
        // This program reaches the set as a machine too, to make and check it.
        const std::string pass = (base / "pgpass").string();
        login->WritePassFile(pass);
        ::setenv("PGPASSFILE", pass.c_str(), 1);
        accountset::CreateOptions options;
        options.today = "2024-06-15";
        accountset::CreateInDatabase(Text(), options);
        cn = com::New<ado::Connection>();
        cn->Open(Text());
    }
    void TearDown() override {
        cn = {};
        login.reset();
        db.reset();
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    std::string Text() const { return login->TcpConnectionText(); }

    // A machine's program: its own folders and password file.
    std::unique_ptr<QProcess> Start(const std::string& program, const std::vector<std::string>& args,
                                    const std::string& name, std::vector<std::pair<std::string, std::string>> env = {}) {
        const fs::path home = base / name;
        fs::create_directories(home / "data");
        login->WritePassFile((home / "pgpass").string());
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QEL_CONFIG_DIR", QString::fromStdString(home.string()));
        e.insert("QEL_DATA_DIR", QString::fromStdString((home / "data").string()));
        e.insert("PGPASSFILE", QString::fromStdString((home / "pgpass").string()));
        for (const auto& [k, v] : env) {
            if (v.empty()) e.remove(QString::fromStdString(k));
            else e.insert(QString::fromStdString(k), QString::fromStdString(v));
        }
        p->setProcessEnvironment(e);
        QStringList list;
        for (const std::string& a : args) list << QString::fromStdString(a);
        p->start(QString::fromStdString(program), list);
        EXPECT_TRUE(p->waitForStarted(-1)) << program;
        return p;
    }
    int64_t Count(const std::string& sql) { return int64_t(cn->Execute(sql)->Value(0).Dbl()); }

    qel::test::PgServer server;
    fs::path base;
    std::unique_ptr<qel::test::PgDatabase> db;
    std::unique_ptr<qel::test::PgLogin> login;
    com::Ptr<ado::Connection> cn;
};

// Whether a machine's program has ended, waiting up to ms for it (-1: until
// it ends): reading its output may have seen it end already.
bool Ended(QProcess& p, int ms) { return p.state() == QProcess::NotRunning || p.waitForFinished(ms); }

// The next line a machine prints (nothing when it ends without one). The
// test command's time limit bounds a machine that hangs.
std::string Line(QProcess& p) {
    while (!p.canReadLine() && p.state() != QProcess::NotRunning) p.waitForReadyRead(-1);
    return p.readLine().trimmed().toStdString();
}

TEST_F(Machines, ATaskOneMachineHoldsIsRefusedToAnother) {
    outside::LoginProps props;
    props.connection = Text();
    props.userName = "administrator";
    props.userID = accountset::kAdminUserId;
    const std::string admin = outside::BuildPropsString(props);
    auto a = Start(MACHINE_EXE, {"lock", admin, "POS-A"}, "a");
    const std::string first = Line(*a);
    ASSERT_EQ(first.substr(0, 2), "T ");
    EXPECT_GT(std::stoi(first.substr(2)), 0);
    // The same user at another machine, and another user there.
    auto b = Start(MACHINE_EXE, {"lock", admin, "POS-B"}, "b");
    EXPECT_EQ(Line(*b), "T 0");
    props.userName = "收银员01";
    props.userID = accountset::kCashierUserId;
    auto c = Start(MACHINE_EXE, {"lock", outside::BuildPropsString(props), "POS-C"}, "c");
    EXPECT_EQ(Line(*c), "T 0");
    // Released by its holder, the task goes to the next who asks, and no longer to the first.
    a->write("commit\n");
    EXPECT_EQ(Line(*a), "K 1");
    b->write("take\n");
    const std::string second = Line(*b);
    ASSERT_EQ(second.substr(0, 2), "T ");
    EXPECT_GT(std::stoi(second.substr(2)), 0);
    a->write("take\n");
    EXPECT_EQ(Line(*a), "T 0");
    c->write("take\n");
    EXPECT_EQ(Line(*c), "T 0");
    EXPECT_EQ(Count("select count(*) from t_TaskLock where FMachineName = 'POS-B'"), 1);
    for (auto* p : {a.get(), b.get(), c.get()}) {
        p->closeWriteChannel();
        EXPECT_TRUE(Ended(*p, -1));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
}

TEST_F(Machines, WritersReadersAndAnImportAtOnce) {
    constexpr int kSeconds = 20, kWriters = 4, kReaders = 2, kImported = 3000;
    cn->Execute("CREATE TABLE T_Load (FWriter int NOT NULL, FBatch int NOT NULL, FRow int NOT NULL, FQty int NULL, "
                "PRIMARY KEY (FWriter, FBatch, FRow))");
    cn->Execute("CREATE TABLE T_LoadCount (FID int PRIMARY KEY, FRows int NOT NULL)");
    cn->Execute("INSERT INTO T_LoadCount VALUES (1, 0)");
    const std::string zip = importtest::Package({{"load.sys", importtest::PackageDatabase(
        {{"QEL_LOADPKG", "并发导入报表"}}, "",
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c LIMIT " + std::to_string(kImported) +
            ") INSERT INTO T_Select(FSelSvr, FSelName) SELECT 'LOADSEL' || n, '并发' || n FROM c")}});

    std::vector<std::unique_ptr<QProcess>> writers, readers;
    const std::string stop = (base / "stop-readers").string();
    for (int w = 1; w <= kWriters; ++w)
        writers.push_back(Start(MACHINE_EXE, {"writer", Text(), std::to_string(w), std::to_string(kSeconds)},
                                "w" + std::to_string(w)));
    for (int r = 1; r <= kReaders; ++r)
        readers.push_back(Start(MACHINE_EXE, {"reader", Text(), stop}, "r" + std::to_string(r)));
    struct Stop {
        std::string file;
        ~Stop() { std::ofstream{file}; }   // the readers end also when the test fails
    } stopReaders{stop};
    // What each machine has printed so far. Its pipe is emptied while the
    // test waits on another program: a full one would stop a reader at its
    // next line, as no lock would.
    std::vector<std::string> wrote(static_cast<size_t>(kWriters)), said(static_cast<size_t>(kReaders));
    auto read = [](QProcess& p, std::string& into) {
        p.waitForReadyRead(0);
        into += p.readAllStandardOutput().toStdString();
    };
    auto drain = [&] {
        for (size_t w = 0; w < writers.size(); ++w) read(*writers[w], wrote[w]);
        for (size_t r = 0; r < readers.size(); ++r) read(*readers[r], said[r]);
    };
    // The import comes while they are at work: once every writer has saved
    // a batch and every reader has run its report.
    auto atWork = [&] {
        for (const auto* machines : {&writers, &readers})   // one that ended early fails below
            for (const auto& p : *machines)
                if (p->state() == QProcess::NotRunning) return true;
        for (const std::string& out : wrote)
            if (out.find("C ") == std::string::npos) return false;
        for (const std::string& out : said)
            if (out.find("R ") == std::string::npos) return false;
        return true;
    };
    for (drain(); !atWork(); drain()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto now = [] {
        return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
    };
    const int64_t importBegan = now();
    auto import = Start(RPTIMPORT_EXE, {Text(), "administrator", "2", "--package", zip, "--yes"}, "imp",
                        {{"ProgramFiles", (base / "imp" / "pf").string()}, {"QT_QPA_PLATFORM", ""}});
    import->write("admin123\n");
    import->closeWriteChannel();
    // However long a busy machine takes (the test command's time limit
    // bounds an import that hangs).
    while (!Ended(*import, 50)) drain();
    const int64_t importEnded = now();
    EXPECT_EQ(import->exitCode(), 0) << import->readAllStandardError().toStdString();

    // The writers: what each was told.
    std::map<int, std::set<int>> saved, failed;
    int64_t savedBatches = 0;
    for (int w = 1; w <= kWriters; ++w) {
        QProcess& p = *writers[size_t(w - 1)];
        ASSERT_TRUE(Ended(p, -1));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        std::istringstream out(wrote[size_t(w - 1)] + p.readAllStandardOutput().toStdString());
        std::string line;
        while (std::getline(out, line)) {
            std::istringstream words(line);
            std::string kind;
            int batch = 0;
            words >> kind >> batch;
            if (kind == "C") {
                saved[w].insert(batch);
                ++savedBatches;
            } else {
                failed[w].insert(batch);
                // Only the batches made to fail fail: the others waited for
                // each other's locks and went on.
                EXPECT_EQ(batch % 7, 0) << "writer " << w << ": " << line;
            }
        }
        EXPECT_GT(saved[w].size(), 0u) << "writer " << w;
        EXPECT_GT(failed[w].size(), 0u) << "writer " << w;
    }
    // Every saved batch is there whole; no failed one left a row.
    for (int w = 1; w <= kWriters; ++w) {
        std::map<int, int64_t> there;
        auto rs = ado::Query(*cn, "SELECT FBatch, COUNT(*) FROM T_Load WHERE FWriter = ? GROUP BY FBatch", {w});
        for (; !rs->Eof(); rs->MoveNext()) there[int(rs->Value(0).ToLong())] = int64_t(rs->Value(1).Dbl());
        std::set<int> batches;
        for (const auto& [batch, rows] : there) {
            batches.insert(batch);
            EXPECT_EQ(rows, 20) << "writer " << w << " batch " << batch;
        }
        EXPECT_EQ(batches, saved[w]) << "writer " << w;
    }
    EXPECT_EQ(Count("SELECT FRows FROM T_LoadCount WHERE FID = 1"), savedBatches * 20);

    // The readers: never held up by a lock past a second (each run's lock
    // wait was bounded so), and the import's rows all or none, also while
    // the import was at work.
    // Each reader goes on until one of its runs began after the import had
    // ended: a slow machine's import may end as the writers do.
    auto beganAfterImport = [&](const std::string& lines) {
        std::istringstream in(lines);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string kind;
            int64_t ms = 0, end = 0;
            if (words >> kind >> ms >> end && kind == "R" && end - ms > importEnded) return true;
        }
        return false;
    };
    for (int r = 0; r < kReaders; ++r) {
        QProcess& p = *readers[size_t(r)];
        while (!beganAfterImport(said[size_t(r)]) && p.state() == QProcess::Running) {
            p.waitForReadyRead(1000);
            said[size_t(r)] += p.readAllStandardOutput().toStdString();
        }
    }
    std::ofstream{stop};
    std::set<int64_t> importedSeen;
    int duringImport = 0;
    for (int r = 1; r <= kReaders; ++r) {
        QProcess& p = *readers[size_t(r - 1)];
        ASSERT_TRUE(Ended(p, -1));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        std::istringstream out(said[size_t(r - 1)] + p.readAllStandardOutput().toStdString());
        std::string line;
        int runs = 0;
        int64_t longest = 0;
        while (std::getline(out, line)) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind != "R") {
                ADD_FAILURE() << "reader " << r << ": " << line;
                continue;
            }
            int64_t ms = 0, end = 0, imported = 0, rows = 0;
            words >> ms >> end >> imported >> rows;
            ++runs;
            if (end - ms > importBegan && end < importEnded) ++duringImport;
            longest = std::max(longest, ms);
            importedSeen.insert(imported);
            EXPECT_TRUE(imported == 0 || imported == kImported) << "reader " << r << " saw " << imported;
        }
        EXPECT_GE(runs, 2) << "reader " << r;
        RecordProperty("reader" + std::to_string(r) + "_runs", runs);
        RecordProperty("reader" + std::to_string(r) + "_longest_ms", int(longest));
    }
    EXPECT_GT(duringImport, 0);
    EXPECT_EQ(importedSeen.count(kImported), 1u);   // read after the import, too
    RecordProperty("reader_runs_during_import", duringImport);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Select WHERE FSelSvr LIKE 'LOADSEL%'"), kImported);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_RepList WHERE FRepKey = 'QEL_LOADPKG'"), 1);
}

}  // namespace
