/*
 * Gives the viewer tests a throwaway database, connections to it, hand-made column and row
 * records, and a report grid that a list fills. The database is built once by the first caller
 * that needs its connection text, and later calls reuse it. Props and Db both go through
 * ConnectionText, so they reach the same data in either build. In ListGrid, Show loads the list
 * first; Cells and Color then read back what the grid obtained through its row callback.
 */
#include "viewer/core/tests/viewerfixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "accountset/accountset.h"
#ifdef QEL_TEST_SERVER_SET
#include <stdexcept>

#include "cmake/testenv/pgtest.h"
#endif
#include "platform/ui/grid/grid_state.h"
#include "viewer/core/viewerstate.h"

namespace viewertest {

namespace {
// The process id keeps test programs that run side by side apart: with QEL_TEST_OUTPUT unset and
// id 4312 the folder is viewer_core/4312 under the temporary directory.
std::filesystem::path Folder() {
    const char* out = std::getenv("QEL_TEST_OUTPUT");
    return std::filesystem::path(out ? out : std::filesystem::temp_directory_path().string()) / "viewer_core" /
           std::to_string(::getpid());
}
}  // namespace

const std::string& AccountSetFile() {
    static const std::string file = [] {
        // Clears what an earlier process with the same id may have left, so the scripts start on
        // an empty file.
        std::filesystem::remove_all(Folder());
        std::filesystem::create_directories(Folder());
        const std::string f = (Folder() / "acct.db").string();
        sqlite3* db = nullptr;
        sqlite3_open(f.c_str(), &db);
        // One transaction: the scripts' statements would each wait for the disk.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        accountset::RunScripts(db);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return f;
    }();
    return file;
}

std::string ConnectionText() {
#ifdef QEL_TEST_SERVER_SET
    // Built so, the account set is the scripts' tables in a database of the
    // suite's PostgreSQL cluster, dropped when the program ends.
    static const std::string text = [] {
        qel::test::PgServer server;
        std::string why;
        if (!qel::test::TestPgServer(server, why)) throw std::runtime_error(why);
        // Static, so the database outlives this initialiser; a plain local would be gone before a
        // test could connect.
        static qel::test::PgDatabase db(server, "viewer");
        auto cn = com::New<ado::Connection>();
        cn->Open(db.ConnectionText());
        cn->BeginTrans();
        accountset::RunScripts(*cn);
        cn->CommitTrans();
        return db.ConnectionText();
    }();
    return text;
#else
    return accountset::ConnectionText(AccountSetFile());
#endif
}

// Props(7) holds "UserName=user7;UserID=7;" and the default product id.
std::string Props(int userID, const std::string& productID) {
    return "ConnectString={" + ConnectionText() + "};UserName=user" + std::to_string(userID) +
           ";UserID=" + std::to_string(userID) + ";DBMS Name=" + ado::DbmsName(ConnectionText()) + ";ProductID=" +
           productID + ";";
}

com::Ptr<ado::Connection> Db() {
    auto cn = com::New<ado::Connection>();
    cn->Open(ConnectionText());
    return cn;
}

com::Ptr<trellis::Dictionary> Column(const std::string& caption, const std::string& second, int type,
                                     const std::string& name, int visible) {
    auto d = trellis::Dictionary::New();
    d->Set("FColCaption", caption);
    d->Set("FHeadSecond", second);
    d->Set("FColType", type);
    d->Set("FColName", name);
    d->Set("FVisible", Variant::Integer(int16_t(visible)));
    d->Set("FForceHide", false);
    return d;
}

com::Ptr<trellis::Dictionary> Row(std::initializer_list<std::pair<const char*, Variant>> values) {
    auto d = trellis::Dictionary::New();
    for (const auto& [k, v] : values) d->Set(k, v);
    return d;
}

com::Ptr<trellis::Vector> VectorOf(std::initializer_list<com::Ptr<trellis::Dictionary>> items) {
    auto v = trellis::Vector::New();
    for (const auto& i : items) v->Add(Variant(i));
    return v;
}

ListGrid::ListGrid() {
    grid->SetFixedRows(2);
    // Rows 1 and 2 are the fixed rows and take their text from TRowData; from row 3 on DRowData
    // supplies text and colour. The callback keeps this, so the ListGrid must stay in place while
    // its grid is in use.
    grid->GetRowText = [this](int row, std::string& text, int32_t& color) {
        text = row <= 2 ? list->TRowData(row) : list->DRowData(row, color);
    };
}

void ListGrid::Show(const com::Ptr<trellis::Vector>& header, const Variant& rows, bool restore) {
    list->Header(Variant(header));
    list->ldg(grid.get());
    list->VectRs(rows);
    list->SetListInfo(restore);
}

std::vector<std::string> ListGrid::Cells(int row) {
    std::vector<std::string> cells;
    for (int c = 1; c <= grid->State().cols; ++c) cells.push_back(grid->CellText(row, c).toStdString());
    return cells;
}

int32_t ListGrid::Color(int row) {
    // The text is dropped; the call is there to get the row into the cache read next.
    grid->CellText(row, 1);
    return grid->State().cache.value(row).color;
}

}  // namespace viewertest
