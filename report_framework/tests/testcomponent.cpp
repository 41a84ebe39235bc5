/*
 * Supplies a complete report component, its query server and its data, so that the framework can
 * be run end to end. The report table ties an id to a TestReport and a frmFilterTest; the form's
 * OK builds the filter dictionary, and the report turns that into SQL for rpt::ExecuteSQL. The
 * served AppConnection then opens the database named in the published property string, so a
 * ReportDatabase must be alive when a report queries. Reports and forms write their steps to one
 * shared log, by which tests can check the order of calls.
 */
#include "report_framework/tests/testcomponent.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/vb/error.h"
#include "report_framework/application.h"
#include "report_framework/bar.h"
#include "report_framework/rptfunctions.h"
#include "report_framework/session.h"
#include "report_framework/tests/fixtures.h"

namespace rfwtest {

using com::Args;
using com::Variant;
using rpt::DictPtr;
using rpt::VectorPtr;

std::vector<std::string>& Log() {
    // Built at the first call, so it is ready whatever the order in which static objects of other
    // files are set up.
    static std::vector<std::string> log;
    return log;
}

namespace {

// The account set's query server: runs the text on the database that the
// property string names (its first braced item) and hands back the rows
// without the connection.
class AppConnection : public com::Object {
public:
    Variant Invoke(std::string_view name, com::CallType, Args& args) override {
        if (!com::SameName(name, "Execute")) vb::Raise(vb::errNoSuchMember);
        // The first argument is the login property string, the second the SQL text.
        const std::string props = args[0].ToString();
        const size_t open = props.find('{'), close = props.find('}');
        if (open == std::string::npos || close == std::string::npos) vb::Raise(5, "AppConnection", "no connection");
        auto cn = com::New<ado::Connection>();
        // Takes what lies between the first "{" and the first "}": "{Provider=SQLite;Data
        // Source=a.db};UserName=Li" gives "Provider=SQLite;Data Source=a.db". The database path
        // must therefore hold no "}".
        cn->Open(props.substr(open + 1, close - open - 1));
        com::Ptr<ado::Recordset> rs = cn->Execute(args[1].ToString());
        // cn goes at the end of this call, so the rows have to be cut loose from it to stay usable
        // by the caller. A statement that returns no rows leaves no open recordset to detach.
        if (rs && rs->State() == ado::adStateOpen) rs->SetActiveConnection(Variant::Nothing());
        return Variant(static_cast<com::Object*>(rs.get()));
    }
};

// Plays all the reports of the table; id_ picks the few differences, such as the missing table of
// 999 or the detail id of 10412. Between calls it keeps the filter and itemID_, which limits the
// next GetRptList to one branch when it is above 0.
class TestReport : public rpt::IQueryReport {
public:
    explicit TestReport(int32_t id) : id_(id) {}

    void BuiltRptTitleObject(DictPtr& dctResult, VectorPtr& dctTitle, DictPtr& dctProperty) override {
        Log().push_back("BuiltRptTitleObject");
        DictPtr title = trellis::Dictionary::New();
        // Gives pairs parted by "|", for example "BDate,2024-03-01|EDate,2024-03-31". Without a
        // filter the title dictionary stays empty.
        if (filter_) title->Set("ShowDateDiff", "BDate," + filter_->Item("BDate").Str() + "|EDate," +
                                                    filter_->Item("EDate").Str());
        dctResult->Set("RptTitleObject", Variant(title));
        dctTitle = rpt::BuildFilterHeader(filter_, dctProperty);
    }

    Variant GetRptList(VectorPtr& m_header, com::Ptr<rpt::Bar>& m_ProgBar, Variant& m_Rs,
                       DictPtr& m_Result) override {
        Log().push_back("GetRptList:" + std::to_string(itemID_));
        // A faulty report that lets its error escape and never closes the window.
        if (id_ == 998) vb::Raise(vb::errInvalidProcedureCall, "Rpt998", "报表出错");
        try {
            // Raised inside the try, so that a missing filter ends like a failed query: OK false,
            // the window closed and no error passed to the caller.
            if (!filter_) vb::Raise(vb::errObjectVariableNotSet, "", "");
            // The AddColumn calls take no list of their own; they fill the one named here, until
            // SetColumns(nullptr) lets go of it.
            rpt::SetColumns(m_header);
            rpt::AddColumn("商品编码$", "", "1", "FNumber", true, 7);
            rpt::AddColumn("商品名称$", "", "1", "FName", true, 7);
            rpt::AddColumn("数量$", "", "2", "FQty", true, 7);
            m_ProgBar->HideProgBar();
            m_ProgBar->SetMsg("正在从服务器读取数据，请稍候...");
            // Stocks are compared as text with both ends included: "01" to "05" takes the rows of
            // stocks 01, 03 and 05 and leaves out 09. A key missing from the filter counts as
            // empty text.
            std::string sql = id_ == 999 ? "select * from t_Missing"
                                         : "select FItemID, FNumber, FName, FQty, FSumSort, FBranchID from t_Stock "
                                           "where FStock between " + ado::Quote(filter_->GetValue("BStock", "").ToString()) +
                                               " and " + ado::Quote(filter_->GetValue("EStock", "").ToString());
            // An item-by-item run shows one branch, with the rows of no branch (totals).
            if (itemID_ > 0) sql += " and (FBranchID = " + std::to_string(itemID_) + " or FBranchID = 0)";
            // FSumSort puts the goods with 0 first, then 100 and the total with 101, whatever
            // their numbers. The statement for 999 gets no order, as it is meant to fail on its
            // missing table alone.
            m_Rs = rpt::ExecuteSQL(sql + (id_ == 999 ? "" : " order by FSumSort, FNumber"));
            rpt::SetColumns(nullptr);
            m_ProgBar->Unload();
            m_Result->Set("OK", true);
            m_Result->Set("Error", "");
        } catch (...) {
            // Read first, while the exception is still the one being handled; the outcome then
            // travels in m_Result and not as an error.
            const vb::Error e = vb::CaughtError();
            m_Result->Set("OK", false);
            m_Result->Set("Error", e.Description());
            m_ProgBar->Unload();
        }
        return {};
    }

    Variant GetReportData(com::Ptr<rpt::Bar>& m_ProgBar, Variant& m_RsItem, DictPtr& m_Result) override {
        Log().push_back(std::string("GetReportData:") + (m_ProgBar ? "bar" : "nobar"));
        // After a failed list there are no branches to offer: the error text is emptied, and
        // m_RsItem and itemID_ stay as they were.
        if (!rpt::IsTrue(m_Result->Item("OK"))) {
            m_Result->Set("Error", "");
            return {};
        }
        m_RsItem = rpt::ExecuteSQL("select FItemID, FNumber, FName from t_Branch order by FNumber");
        // Starts with the first branch by number, which is 1 in the data built below. With no
        // branches it becomes 0, and GetRptList then adds no branch condition.
        itemID_ = com::Get(m_RsItem, "EOF").ToBool() ? 0 : rpt::FieldValue(m_RsItem, "FItemID").ToLong();
        return {};
    }

    Variant SetRptProperty(DictPtr& m_Property) override {
        Log().push_back("SetRptProperty");
        m_Property->Set("Name", id_ == 10412 ? "商品收发汇总表" : "测试报表");
        // Only 10412 points to another report for its details; the others name themselves, such as
        // 302 for 302.
        m_Property->Set("DetailRptID", id_ == 10412 ? 10413 : id_);
        return {};
    }

    DictPtr Filter() override { return filter_; }
    void Filter(const DictPtr& filter) override {
        Log().push_back("Filter");
        filter_ = filter;
    }
    int32_t ItemID() override { return itemID_; }
    void ItemID(int32_t id) override {
        // Logged before it is stored, so a test can see which branches were asked for and in what
        // order.
        Log().push_back("ItemID=" + std::to_string(id));
        itemID_ = id;
    }

private:
    int32_t id_;
    DictPtr filter_;
    int32_t itemID_ = 0;
};

// The id is a template argument because the table holds factories that are called without
// arguments.
template <int32_t Id>
com::Ptr<rpt::IQueryReport> MakeTestReport() { return com::Ptr<rpt::IQueryReport>(new TestReport(Id)); }
// The name built here, such as "frmFilter302", has to equal the one in the table row, since test
// scripts pick the form by it.
template <int32_t Id>
com::Ptr<ui::Form> MakeTestForm() { return com::Ptr<ui::Form>(new frmFilterTest("frmFilter" + std::to_string(Id))); }

// A row repeats its id in both names and both factories, and the compiler does not compare them; a
// new row has to get all five right.
const rpt::ReportEntry kReports[] = {
    {302, "Rpt302", MakeTestReport<302>, "frmFilter302", MakeTestForm<302>, "库存查询表"},
    {998, "Rpt998", MakeTestReport<998>, "frmFilter998", MakeTestForm<998>, "出错的报表"},
    {999, "Rpt999", MakeTestReport<999>, "frmFilter999", MakeTestForm<999>, "失败的报表"},
    {10412, "Rpt10412", MakeTestReport<10412>, "frmFilter10412", MakeTestForm<10412>, "商品收发汇总表", true},
    {10413, "Rpt10413", MakeTestReport<10413>, "frmFilter10413", MakeTestForm<10413>, "商品收发明细表", true},
};

std::string NewDatabaseFile() {
    // Tells apart several databases of one process, as the process id in the file name tells apart
    // the processes.
    static std::atomic<int> counter{0};
    const char* out = std::getenv("QEL_TEST_OUTPUT");
    std::filesystem::path dir = std::filesystem::path(out ? out : std::filesystem::temp_directory_path().string()) / "rfw";
    std::filesystem::create_directories(dir);
    std::filesystem::path file = dir / ("rpt-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".db");
    // Process ids come round again, so a file of an earlier run may be in the way; its tables
    // would make the CREATE statements fail.
    std::filesystem::remove(file);
    // The account set is a new, empty database file.
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_close(db);
    return file.string();
}

}  // namespace

const rpt::ComponentSpec kTestRpt{"QELTestRpt", kReports, true, true, rpt::StockDetailFilter};

void ServeTestComponent() {
    // Registered by class name, so code that creates the application or the query server by name
    // gets the ones from here.
    com::RegisterClass("QELTestRpt.Application",
                       [] { return com::Ptr<com::Object>(rpt::CreateApplication<kTestRpt>()); });
    com::RegisterClass("QELMAppConnection.AppConnection", [] { return com::Ptr<com::Object>(new AppConnection()); });
    SharedProps::Serve();
}

// Ties the published environment to the life of the database. Members go in reverse order, so the
// environment is withdrawn before the connection closes.
struct ReportDatabase::Impl {
    com::Ptr<ado::Connection> cn;
    PublishedEnvironment env;
};

// file_ is declared before d_ and so is set first; ConnectionText below depends on it.
ReportDatabase::ReportDatabase() : file_(NewDatabaseFile()), d_(new Impl()) {
    ServeTestComponent();
    d_->cn = com::New<ado::Connection>();
    d_->cn->Open(ConnectionText());
    // One transaction for all the statements spares a disk write for each; other connections see
    // the rows only after CommitTrans.
    d_->cn->BeginTrans();
    Exec("CREATE TABLE t_Stock (FItemID int, FNumber nvarchar(20), FName nvarchar(40), FStock nvarchar(10), "
         "FQty float, FSumSort int, FBranchID int)");
    Exec("INSERT INTO t_Stock VALUES (11, '1001', '矿泉水', '01', 5, 0, 1)");
    Exec("INSERT INTO t_Stock VALUES (12, '1002', '面包', '03', 7, 0, 2)");
    Exec("INSERT INTO t_Stock VALUES (13, '1003', '牛奶', '05', 2, 100, 0)");
    Exec("INSERT INTO t_Stock VALUES (14, '1004', '饼干', '09', 1, 0, 1)");
    // The total of 14 is 5 + 7 + 2, the goods of stocks 01 to 05; the row of stock 09 is not in
    // it. Branch 0 keeps the total in the list of any single branch.
    Exec("INSERT INTO t_Stock VALUES (0, '合计', '', '05', 14, 101, 0)");
    Exec("CREATE TABLE t_Branch (FItemID int, FNumber nvarchar(20), FName nvarchar(40))");
    Exec("INSERT INTO t_Branch VALUES (1, '01', '总店')");
    Exec("INSERT INTO t_Branch VALUES (2, '02', '东门店')");
    Exec("INSERT INTO t_Branch VALUES (3, '03', '西门店')");
    // Left empty; a test that needs items adds them through Exec.
    Exec("CREATE TABLE t_Item (FItemID int, FItemClassID int, FLevel int, FDetail int)");
    d_->cn->CommitTrans();
    // The braces hold the connection text together despite its own ";", and AppConnection looks
    // for them.
    SharedProps::Values()["PropsString"] = "{" + ConnectionText() + "};UserName=Li;UserID=5;";
    d_->env->Set("AppType", 2);
    // Comes last, so that a test starts with an empty log.
    Log().clear();
}

ReportDatabase::~ReportDatabase() {
    // Keeps later tests from finding a property string that still names this database.
    SharedProps::Values().clear();
    delete d_;
}

// Runs outside any transaction once the constructor is done, so a change is there for the query
// server's separate connection at once.
void ReportDatabase::Exec(const std::string& sql) { d_->cn->Execute(sql, nullptr, ado::adCmdText | ado::adExecuteNoRecords); }

frmFilterTest::frmFilterTest(std::string name) : Form(std::move(name)) {
    Caption("过滤条件");
    // Lets the form see a key before the control that has the focus does.
    KeyPreview(true);
    ClientSize(4800, 2000);
    txtBStock = Add<ui::TextBox>("txtBStock");
    txtBStock->Move(1200, 200, 1500, 300);
    // Enter in txtBStock is expected to lead here, so the order in which the boxes are added
    // matters.
    txtEStock = Add<ui::TextBox>("txtEStock");
    txtEStock->Move(2900, 200, 1500, 300);
    txtBDate = Add<ui::TextBox>("txtBDate");
    txtBDate->Move(1200, 700, 1500, 300);
    cmdOK = Add<ui::CommandButton>("cmdOK");
    cmdOK->Caption("确定");
    cmdOK->Move(2400, 1500, 1000, 315);
    cmdCancel = Add<ui::CommandButton>("cmdCancel");
    cmdCancel->Caption("取消");
    cmdCancel->Move(3600, 1500, 1000, 315);
    cmdOK->Click = [this] {
        // A fresh dictionary for each OK, so a filter already handed out is not changed by a later
        // click.
        DictPtr d = trellis::Dictionary::New();
        d->Set("BStock", txtBStock->Text());
        // The report asks for "EStock"; this works because dictionary keys ignore case.
        d->Set("eStock", txtEStock->Text());
        d->Set("BDate", txtBDate->Text());
        d->Set("EDate", "2024-03-31");
        d->Set("OK", true);
        d->Set("OpenNew", true);
        Result = Variant(d);
        FilterString = "仓库 " + txtBStock->Text();
        // Hides and does not unload, because the switch still has to read Result after the modal
        // call ends.
        Hide();
    };
    cmdCancel->Click = [this] { Hide(); };
}

void frmFilterTest::Form_Load() {
    Log().push_back(Name() + " Load RptID=" + std::to_string(RptID) + " ShowFilter=" + (ShowFilter ? "1" : "0"));
    DictPtr d = trellis::Dictionary::New();
    // Starts as not confirmed, so a form hidden in any way other than OK counts as cancelled.
    d->Set("OK", false);
    Result = Variant(d);
}

const com::Members* frmFilterTest::GetMembers() const {
    // Static, so the table is built once and serves all forms of this class; BaseMembers adds what
    // a plain form answers to.
    static const com::Members m = com::MakeMembers<frmFilterTest>({
        {"RptID", com::PropGet | com::PropLet, [](frmFilterTest& f, Args& a) -> Variant {
             // One function serves both directions: a single argument is a value to store, none
             // means the property is read.
             if (a.size() == 1) { f.RptID = a.Value().ToLong(); return {}; }
             return f.RptID;
         }},
        {"ShowFilter", com::PropGet | com::PropLet, [](frmFilterTest& f, Args& a) -> Variant {
             if (a.size() == 1) { f.ShowFilter = a.Value().ToBool(); return {}; }
             return f.ShowFilter;
         }},
        {"Result", com::PropGet | com::NoArgs, [](frmFilterTest& f, Args&) -> Variant { return f.Result; }},
        {"FilterString", com::PropGet, [](frmFilterTest& f, Args&) -> Variant { return f.FilterString; }},
    }, BaseMembers());
    return &m;
}

}  // namespace rfwtest
