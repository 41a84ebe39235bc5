// The adapter's table test: the SQL texts the system issues and the T-SQL
// constructs, each run against a fresh SQLite database built from
// tsql_fixture.sql through the adapter, and checked on rows or effects.
// The cases live in tsql_cases.txt (format described at its top). The
// sections the PostgreSQL target answers run again on a copy of the same
// fixture in a server database (the suite's cluster), with the same answers.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <set>
#include <sstream>

#include "cmake/testenv/exact.h"
#include "cmake/testenv/pgtest.h"
#include "platform/tsql/tests/tsql_test_support.h"
#include "platform/tsql/pg/server.h"

namespace {

using namespace ado::tsql;
using namespace ado::tsql::testing;

struct Expect {
    enum Kind { Rows, Check, Error, Affected, Sets, Translation } kind = Rows;
    int set = 1;
    bool unordered = false;
    std::vector<std::string> pick;
    std::string query;
    std::string arg;
    std::vector<std::string> lines;
    int line = 0;
};

struct Case {
    std::string name;
    std::string section;   // the heading of the part of the table it is in
    int line = 0;
    std::string use;     // another case whose setup and text run first
    std::string fileOnly;   // why the case is the file's alone ("--- file only <why>")
    std::string setup;
    std::string sql;
    std::vector<std::string> params;
    std::vector<Expect> expects;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string Join(const std::vector<std::string>& lines, const char* sep) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += sep;
        out += lines[i];
    }
    return out;
}

std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

void ReadOptions(Expect& e, const std::vector<std::string>& words, size_t from) {
    for (size_t i = from; i < words.size(); ++i) {
        if (words[i] == "unordered") e.unordered = true;
        else if (words[i] == "pick" && i + 1 < words.size()) {
            std::stringstream cols(words[++i]);
            std::string c;
            while (std::getline(cols, c, ',')) e.pick.push_back(c);
        } else if (std::isdigit(static_cast<unsigned char>(words[i][0]))) {
            e.set = std::stoi(words[i]);
        }
    }
}

std::vector<Case> LoadCases() {
    std::ifstream in(std::string(TSQL_TEST_DATA) + "/tsql_cases.txt");
    std::vector<Case> cases;
    std::string line;
    int lineNo = 0;
    std::string section, heading;
    std::vector<std::string> body;
    auto flush = [&]() {
        if (cases.empty() || section.empty()) return;
        while (!body.empty() && body.back().empty()) body.pop_back();
        Case& c = cases.back();
        if (section == "setup") c.setup = Join(body, "\r\n");
        else if (section == "sql") c.sql = Join(body, "\r\n");
        else if (section == "params") c.params = body;
        else if (!c.expects.empty()) {
            Expect& e = c.expects.back();
            if (e.kind == Expect::Check && !body.empty()) {
                e.query = body.front();
                body.erase(body.begin());
            }
            e.lines = body;
        }
        body.clear();
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("=== ", 0) == 0) {
            flush();
            section.clear();
            Case c;
            c.name = line.substr(4);
            c.section = heading;
            c.line = lineNo;
            cases.push_back(std::move(c));
            continue;
        }
        if (line.rfind("--- ", 0) == 0) {
            flush();
            std::vector<std::string> w = Words(line.substr(4));
            section = w.empty() ? "" : w[0];
            if (section == "use") {
                cases.back().use = line.substr(line.find("use") + 4);
                section.clear();
                continue;
            }
            if (section == "file" && w.size() > 2 && w[1] == "only") {
                cases.back().fileOnly = line.substr(line.find("only") + 5);
                section.clear();
                continue;
            }
            if (section == "setup" || section == "sql" || section == "params") continue;
            Expect e;
            e.line = lineNo;
            if (section == "rows") e.kind = Expect::Rows;
            else if (section == "check") e.kind = Expect::Check;
            else if (section == "error") e.kind = Expect::Error;
            else if (section == "affected") e.kind = Expect::Affected;
            else if (section == "sets") e.kind = Expect::Sets;
            else if (section == "translation") e.kind = Expect::Translation;
            else ADD_FAILURE() << "tsql_cases.txt:" << lineNo << ": unknown section " << section;
            if (e.kind == Expect::Error || e.kind == Expect::Translation) {
                size_t at = line.find(w[0]) + w[0].size();
                e.arg = at < line.size() ? line.substr(at + 1) : "";
            } else if (e.kind == Expect::Affected || e.kind == Expect::Sets) {
                e.arg = w.size() > 1 ? w[1] : "";
            } else {
                ReadOptions(e, w, 1);
            }
            cases.back().expects.push_back(std::move(e));
            continue;
        }
        if (line.rfind("################", 0) == 0) {
            const size_t at = line.find_first_not_of('#');
            heading = at == std::string::npos ? std::string() : line.substr(at + 1);
            continue;
        }
        if (line.rfind("##", 0) == 0 || line.rfind("# ", 0) == 0 || line == "#") continue;   // comments
        if (section.empty()) continue;
        body.push_back(line);
    }
    flush();
    return cases;
}

// Typed parameters: "int 5", "str text", "date 2024-03-05 10:00:00", "cur 1.5",
// "dbl 2.5", "bool 1", "null"; a leading "@name" names the parameter.
std::vector<Param> MakeParams(const std::vector<std::string>& lines) {
    std::vector<Param> out;
    for (std::string l : lines) {
        Param p;
        if (!l.empty() && l[0] == '@') {
            size_t sp = l.find(' ');
            p.name = l.substr(0, sp);
            l = sp == std::string::npos ? "" : l.substr(sp + 1);
        }
        size_t sp = l.find(' ');
        std::string type = l.substr(0, sp);
        std::string value = sp == std::string::npos ? "" : l.substr(sp + 1);
        if (type == "int") p.value = vb::Variant(std::stoi(value));
        else if (type == "str") p.value = vb::Variant(value);
        else if (type == "dbl") p.value = vb::Variant(std::stod(value));
        else if (type == "cur") p.value = vb::Variant(vb::Currency{exact::Units(value, 4)});
        else if (type == "bool") p.value = vb::Variant(value == "1");
        else if (type == "date") p.value = DateValue(value);
        else p.value = vb::Variant::Null();
        out.push_back(std::move(p));
    }
    return out;
}

std::string RenderRow(const std::vector<vb::Variant>& row, const std::vector<size_t>& cols) {
    std::string out;
    for (size_t k = 0; k < cols.size(); ++k) {
        if (k) out += "|";
        std::string cell = Render(row[cols[k]]);
        if (cols.size() == 1 && cell.empty()) cell = "''";
        out += cell;
    }
    return out;
}

// Compares a result set with a header line ("name[:Type]|...") and row lines.
void CompareSet(const ResultSet& rs, const Expect& e, const std::string& where) {
    ASSERT_FALSE(e.lines.empty()) << where << ": no header line";
    std::vector<std::string> header;
    {
        std::stringstream h(e.lines[0]);
        std::string c;
        while (std::getline(h, c, '|')) header.push_back(c);
    }
    std::vector<size_t> cols;
    if (e.pick.empty()) {
        for (size_t i = 0; i < rs.columns.size(); ++i) cols.push_back(i);
    } else {
        for (const std::string& name : e.pick) {
            size_t found = rs.columns.size();
            for (size_t i = 0; i < rs.columns.size(); ++i) {
                if (rs.columns[i].name == name) {
                    found = i;
                    break;
                }
            }
            ASSERT_LT(found, rs.columns.size()) << where << ": no column " << name;
            cols.push_back(found);
        }
    }
    ASSERT_EQ(header.size(), cols.size()) << where << ": header has " << header.size() << " columns, result "
                                          << cols.size();
    for (size_t k = 0; k < cols.size(); ++k) {
        std::string name = header[k], type, decl;
        size_t colon = name.find(':');
        if (colon != std::string::npos) {
            type = name.substr(colon + 1);
            name = name.substr(0, colon);
            size_t second = type.find(':');
            if (second != std::string::npos) {
                decl = type.substr(second + 1);
                type = type.substr(0, second);
            }
        }
        if (name == "''") name.clear();
        EXPECT_EQ(rs.columns[cols[k]].name, name) << where << ": column " << k + 1;
        if (!decl.empty()) {
            EXPECT_EQ(detail::Lower(rs.columns[cols[k]].declType), decl) << where << ": declared type of " << name;
        }
        if (!type.empty()) {
            for (size_t r = 0; r < rs.rows.size(); ++r) {
                const vb::Variant& v = rs.rows[r][cols[k]];
                if (v.IsNull()) continue;
                EXPECT_EQ(TypeName(v), type) << where << ": type of " << name << " in row " << r + 1;
            }
        }
    }
    std::vector<std::string> want(e.lines.begin() + 1, e.lines.end());
    std::vector<std::string> got;
    for (const auto& row : rs.rows) got.push_back(RenderRow(row, cols));
    if (e.unordered) {
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
    }
    EXPECT_EQ(Join(got, "\n"), Join(want, "\n")) << where;
}

const std::vector<Case>& AllCases() {
    static const std::vector<Case> cases = LoadCases();
    return cases;
}

const Case* FindCase(const std::string& name) {
    for (const Case& c : AllCases())
        if (c.name == name) return &c;
    return nullptr;
}

// Runs a case on a target. file: the SQLite session (for what only it
// has: its translation); splitAt: as the session was told.
void RunCase(const Case& c, Target& s, Session* file, int splitAt) {
    std::string where = "tsql_cases.txt:" + std::to_string(c.line) + " (" + c.name + ")";
    std::vector<Param> none;
    if (!c.use.empty()) {
        const Case* base = FindCase(c.use);
        ASSERT_TRUE(base) << where << ": no case named " << c.use;
        vb::Error err = vb::TryRun([&] {
            if (!base->setup.empty()) s.Execute(base->setup, none);
            s.Execute(base->sql, none);
        });
        ASSERT_EQ(err.Number(), 0) << where << ": " << c.use << " failed: " << err.Description();
    }
    if (!c.setup.empty()) {
        vb::Error err = vb::TryRun([&] { s.Execute(c.setup, none); });
        ASSERT_EQ(err.Number(), 0) << where << ": setup failed: " << err.Description();
    }
    std::vector<Param> params = MakeParams(c.params);
    BatchResult result;
    bool expectError = false;
    for (const Expect& e : c.expects) expectError = expectError || e.kind == Expect::Error;
    vb::Error err = vb::TryRun([&] { result = s.Execute(c.sql, params); });
    if (!expectError) {
        ASSERT_EQ(err.Number(), 0) << where << ": " << err.Description();
    }
    for (const Expect& e : c.expects) {
        std::string at = where + " line " + std::to_string(e.line);
        switch (e.kind) {
        case Expect::Rows:
            ASSERT_GE(int(result.sets.size()), e.set) << at << ": too few result sets";
            CompareSet(result.sets[size_t(e.set - 1)], e, at);
            break;
        case Expect::Check: {
            BatchResult check;
            vb::Error ce = vb::TryRun([&] { check = s.Execute(e.query, none); });
            ASSERT_EQ(ce.Number(), 0) << at << ": check query failed: " << ce.Description();
            ASSERT_FALSE(check.sets.empty()) << at;
            CompareSet(check.sets[0], e, at);
            break;
        }
        case Expect::Error: {
            EXPECT_NE(err.Number(), 0) << at << ": no error raised";
            // "--- error 8134 text": T-SQL's number of the error, then its text.
            std::string text = e.arg;
            const size_t digits = text.find_first_not_of("0123456789");
            if (digits > 0 && digits != std::string::npos && text[digits] == ' ') {
                EXPECT_EQ(s.LastError().number, std::stoi(text.substr(0, digits))) << at << ": error number";
                text = text.substr(digits + 1);
            }
            EXPECT_NE(err.Description().find(text), std::string::npos)
                << at << ": error text \"" << err.Description() << "\" lacks \"" << text << "\"";
            break;
        }
        case Expect::Affected: EXPECT_EQ(result.rowsAffected, std::stoll(e.arg)) << at; break;
        case Expect::Sets: EXPECT_EQ(result.sets.size(), std::stoul(e.arg)) << at; break;
        case Expect::Translation: {
            // What SQLite's writer makes of the text: the server's writer writes its own.
            if (splitAt || !file) break;   // (split: the text of the statement as written whole)
            std::string sql = file->Translate(c.sql);
            EXPECT_NE(sql.find(e.arg), std::string::npos) << at << ": translation is " << sql;
            break;
        }
        }
    }
}

// Each case runs as it is, and again with every statement's expressions split
// into parts from three levels down, as a statement too deep for SQLite's
// parser is: the answers must be the same.
class TableTest : public ::testing::TestWithParam<std::tuple<Case, int>> {};

TEST_P(TableTest, Runs) {
    const Case& c = std::get<0>(GetParam());
    const int splitAt = std::get<1>(GetParam());
    FixtureDb db;
    Session s(db.get());
    s.SplitPartsAt(splitAt);
    RunCase(c, s, &s, splitAt);
}

std::string CaseName(const Case& c) {
    std::string n;
    for (char ch : c.name)
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return "L" + std::to_string(c.line) + "_" + n;
}

std::string SplitCaseName(const ::testing::TestParamInfo<std::tuple<Case, int>>& info) {
    const int splitAt = std::get<1>(info.param);
    return CaseName(std::get<0>(info.param)) + (splitAt ? "_split" + std::to_string(splitAt) : "");
}

// The cases that read the clock (GETDATE and its kin) stand apart, so a
// run at another hour or in another time zone takes only them.
bool ReadsTheClock(const Case& c) {
    static const char* const kClock[] = {"getdate", "getutcdate", "sysdatetime", "sysutcdatetime", "current_timestamp",
                                         "'now'"};
    std::string text = c.setup + "\n" + c.sql;
    for (const Expect& e : c.expects) text += "\n" + e.query;
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    for (const char* word : kClock)
        if (text.find(word) != std::string::npos) return true;
    if (c.use.empty()) return false;
    for (const Case& used : AllCases())
        if (used.name == c.use) return ReadsTheClock(used);
    return false;
}

std::vector<Case> CasesReadingTheClock(bool reading) {
    std::vector<Case> out;
    for (const Case& c : AllCases())
        if (ReadsTheClock(c) == reading) out.push_back(c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Texts, TableTest,
                         ::testing::Combine(::testing::ValuesIn(CasesReadingTheClock(false)), ::testing::Values(0, 3)),
                         SplitCaseName);
INSTANTIATE_TEST_SUITE_P(ClockTexts, TableTest,
                         ::testing::Combine(::testing::ValuesIn(CasesReadingTheClock(true)), ::testing::Values(0, 3)),
                         SplitCaseName);

// ---------------------------------------------------------------- on a server

// The cases the PostgreSQL target does not answer as a file does yet
// (server_pending.txt); every other case of the table runs on the server.
const std::set<std::string>& ServerPending() {
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        std::ifstream in(std::string(TSQL_TEST_DATA) + "/server_pending.txt");
        std::string line;
        while (std::getline(in, line)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            if (!line.empty() && line[0] != '#') out.insert(line);
        }
        return out;
    }();
    return names;
}

std::vector<Case> ServerCases() {
    std::vector<Case> out;
    const char* all = std::getenv("QEL_TEST_PG_ALL_CASES");   // a developer's look at the rest
    for (const Case& c : AllCases())
        if (c.fileOnly.empty() && ((all && *all) || !ServerPending().count(c.name))) out.push_back(c);
    return out;
}

// The fixture made once per run in a server database of its own, copied for
// each case.
const qel::test::PgDatabase& ServerFixture(const qel::test::PgServer& server) {
    static const std::unique_ptr<qel::test::PgDatabase> fixture = [&] {
        RegisterTestProcedures();
        auto db = std::make_unique<qel::test::PgDatabase>(server, "qel_t");
        std::unique_ptr<Target> s = OpenServer(db->Keywords());
        s->BringToTextRule();
        std::ifstream in(std::string(TSQL_TEST_DATA) + "/tsql_fixture.sql");
        std::stringstream text;
        text << in.rdbuf();
        std::vector<Param> none;
        s->Execute(text.str(), none);
        return db;
    }();
    return *fixture;
}

class ServerTableTest : public ::testing::TestWithParam<Case> {};

TEST_P(ServerTableTest, Runs) {
    qel::test::PgServer server;
    std::string why;
    if (!qel::test::TestPgServer(server, why)) GTEST_SKIP() << why;
    const std::string& fixture = ServerFixture(server).Name();
    qel::test::PgDatabase db(server, "qel_t", fixture);
    std::unique_ptr<Target> s = OpenServer(db.Keywords());
    RunCase(GetParam(), *s, nullptr, 0);
}

std::vector<Case> ServerCasesReadingTheClock(bool reading) {
    std::vector<Case> out;
    for (const Case& c : ServerCases())
        if (ReadsTheClock(c) == reading) out.push_back(c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Server, ServerTableTest, ::testing::ValuesIn(ServerCasesReadingTheClock(false)),
                         [](const ::testing::TestParamInfo<Case>& info) { return CaseName(info.param); });
INSTANTIATE_TEST_SUITE_P(ClockServer, ServerTableTest, ::testing::ValuesIn(ServerCasesReadingTheClock(true)),
                         [](const ::testing::TestParamInfo<Case>& info) { return CaseName(info.param); });

}  // namespace
