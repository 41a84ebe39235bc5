#include "report_engine/tests/fixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "accountset/accountset.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/tsql/tsql.h"
#include "platform/ui/interaction.h"
#include "platform/win/settings.h"
#include "platform/vb/error.h"
#ifdef QEL_TEST_SERVER_SET
#include "cmake/testenv/pgtest.h"
#endif

namespace enginetest {

namespace {

std::filesystem::path Folder() {
    const char* out = std::getenv("QEL_TEST_OUTPUT");
    return std::filesystem::path(out ? out : std::filesystem::temp_directory_path().string()) / "engine" /
           std::to_string(::getpid());
}

accountset::CreateOptions DemoOptions() {
    accountset::CreateOptions o;
    o.today = "2024-04-10";
    return o;
}

}  // namespace

const std::string& DemoFile() {
    static const std::string file = [] {
        std::filesystem::remove_all(Folder() / "demo");
        const std::string f = (Folder() / "demo" / "demo.db").string();
        accountset::Create(f, DemoOptions());
        accountset::RegisterProcedures();
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return f;
    }();
    return file;
}

std::string SmallFile(const std::string& name) {
    // The scripts run once; every small account set is a copy.
    static const std::string made = [] {
        std::filesystem::create_directories(Folder());
        const std::string f = (Folder() / "scripts.db").string();
        std::filesystem::remove(f);
        sqlite3* db = nullptr;
        sqlite3_open(f.c_str(), &db);
        accountset::RunScripts(db);
        sqlite3_close(db);
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return f;
    }();
    // A file of its own each time: a connection to an earlier copy may still
    // be open (the engine keeps its connections), with its log beside it.
    static int copies = 0;
    const std::string f = (Folder() / (name + "-" + std::to_string(++copies) + ".db")).string();
    std::filesystem::copy_file(made, f, std::filesystem::copy_options::overwrite_existing);
    return f;
}

com::Ptr<ado::Connection> OpenDemo() {
#ifdef QEL_TEST_SERVER_SET
    static const std::string text = [] {
        DemoFile();   // the procedures registered, and the file to compare with
        qel::test::PgServer server;
        std::string why;
        if (!qel::test::TestPgServer(server, why)) vb::Raise(5, "enginetest", why);
        // Dropped when the program ends.
        static qel::test::PgDatabase db(server, "engine");
        accountset::CreateInDatabase(db.ConnectionText(), DemoOptions());
        return db.ConnectionText();
    }();
    auto c = com::New<ado::Connection>();
    c->Open(text);
    return c;
#else
    return Open(DemoFile());
#endif
}

com::Ptr<ado::Connection> Open(const std::string& file) {
    auto c = com::New<ado::Connection>();
    c->Open(accountset::ConnectionText(file));
    return c;
}

Variant AsVariant(const com::Ptr<ado::Connection>& c) { return Variant(static_cast<com::Object*>(c.get())); }

void Exec(ado::Connection& c, const std::string& sql) { c.Execute(sql); }

std::string Scalar(ado::Connection& c, const std::string& sql) {
    auto rs = c.Execute(sql);
    return rs->Eof() ? std::string() : rs->Value(0).Str();
}

std::string TableCounts(ado::Connection& c) {
    std::vector<std::string> names = c.Session().TableNames();
    std::sort(names.begin(), names.end());
    std::string r;
    for (const std::string& t : names) r += t + "=" + Scalar(c, "SELECT COUNT(*) FROM [" + t + "]") + ";";
    return r;
}

int Shown(const std::string& form) {
    int n = 0;
    for (const auto& m : ui::script::Messages())
        if (m.kind == "Modal" && m.text == form) ++n;
    return n;
}

void Forget(const std::string& section) {
    try {
        win::DeleteSetting("TEVReportCenter", section);
    } catch (const vb::Error&) {
    }
}

Variant RunReport(const Variant& report, const std::string& key, const Variant& data, Variant& loc) {
    Variant k(key), d = data;
    com::Args a;
    a.AddRef(k);
    a.AddRef(d);
    a.AddRef(loc);
    return com::Invoke(report, "getReportdata", com::Method, a);
}

Variant Plugin::Invoke(std::string_view name, com::CallType, com::Args& args) {
    calls.push_back(std::string(name) + "/" + std::to_string(args.size()));
    for (auto& [n, h] : handlers)
        if (com::SameName(n, name)) return h(args);
    vb::Raise(vb::errNoSuchMember, "Plugin", "Object doesn't support this property or method");
}

void Serve(const std::string& progid, com::Ptr<Plugin> obj) {
    com::RegisterClass(progid, [obj] { return com::Ptr<com::Object>(obj.get()); });
}

}  // namespace enginetest
