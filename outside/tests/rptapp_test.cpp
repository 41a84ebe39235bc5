// The report rows' component: a report id reaches the report component of
// its area, the filter and the data are asked for in order, and the result
// goes to the viewer; a cancelled filter ends quietly, a failure is raised.
#include <gtest/gtest.h>

#include "interfaces/ibizconsole.h"
#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/com/tests/raised.h"
#include "platform/trellis/dictionary.h"

using com::Args;
using com::Variant;

namespace {

// What the fakes saw, in order.
std::vector<std::string> seen;

// A report component's entry class, as the report rows' component drives it.
class FakeReport : public com::Object {
    COM_DECLARE_MEMBERS(FakeReport)
public:
    static inline bool filterOK = true, dataOK = true;
    static inline std::string error;
    static inline com::Ptr<ado::Recordset> rows;
    com::Ptr<trellis::Dictionary> result = trellis::Dictionary::New();
};

const com::Members* FakeReport::GetMembers() const {
    static const com::Members m = com::MakeMembers<FakeReport>({
        {"RptID", com::PropLet,
         [](FakeReport&, Args& a) -> Variant {
             seen.push_back("RptID=" + a.Value().ToString());
             return Variant();
         }},
        {"ShowFilter", com::Method,
         [](FakeReport& r, Args& a) -> Variant {
             seen.push_back(std::string("ShowFilter ") + (a[0].ToBool() ? "True" : "False"));
             r.result->Set("OK", filterOK);
             r.result->Set("Error", "");
             return Variant();
         }},
        {"GetReportData", com::Method,
         [](FakeReport& r, Args&) -> Variant {
             seen.push_back("GetReportData");
             r.result->Set("OK", dataOK);
             r.result->Set("Error", error);
             return Variant();
         }},
        {"Result", com::PropGet, [](FakeReport& r, Args&) -> Variant { return r.result; }},
        {"rs", com::PropGet, [](FakeReport&, Args&) -> Variant { return rows ? Variant(rows) : Variant::Nothing(); }},
    });
    return &m;
}

class FakeViewer : public com::Object {
    COM_DECLARE_MEMBERS(FakeViewer)
public:
    static inline Variant shown;
};

const com::Members* FakeViewer::GetMembers() const {
    static const com::Members m = com::MakeMembers<FakeViewer>({
        {"PropsString", com::PropLet,
         [](FakeViewer&, Args& a) -> Variant {
             seen.push_back("PropsString=" + a.Value().ToString());
             return Variant();
         }},
        {"ShowReport", com::Method,
         [](FakeViewer&, Args& a) -> Variant {
             seen.push_back("ShowReport " + a[0].ToString());
             shown = a[1];
             return false;
         }},
    });
    return &m;
}

class RptApp : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* c : {"QELStockRpt.Application", "QELRetailRpt.Application", "QELPurchaseRpt.Application"})
            com::RegisterClass(c, [] { return com::Ptr<com::Object>(com::New<FakeReport>()); });
        com::RegisterClass("VOSKClientReport.Application", [] { return com::Ptr<com::Object>(com::New<FakeViewer>()); });
        seen.clear();
        FakeReport::filterOK = FakeReport::dataOK = true;
        FakeReport::error.clear();
        FakeViewer::shown = Variant();
        FakeReport::rows = nullptr;
    }
    void Run(const char* param) {
        auto d = trellis::Dictionary::New();
        d->Set("FClassParam", param);
        d->Set("FFuncName", "库存查询表");
        d->Set("ConnectString", "ConnectString={x};UserName=u;UserID=1;");
        auto app = com::QueryInterface<IBizConsole>(Variant(com::CreateObject("QELRpt.Application")));
        ASSERT_TRUE(app);
        app->CallFunc(d, nullptr);
    }
};

TEST_F(RptApp, RunsTheReportAndShowsItInTheViewer) {
    Run("Rpt302");
    EXPECT_EQ(seen, (std::vector<std::string>{"RptID=302", "ShowFilter True", "GetReportData",
                                              "PropsString=ConnectString={x};UserName=u;UserID=1;",
                                              "ShowReport ConnectString={x};UserName=u;UserID=1;"}));
    EXPECT_TRUE(FakeViewer::shown.IsObject());
    // Other areas: their own components.
    for (const char* p : {"rpt10801", "Rpt10501"}) {
        seen.clear();
        Run(p);
        EXPECT_EQ(seen.size(), 5u) << p;
    }
}

TEST_F(RptApp, TheViewerReadsRowsFromTheRecordSetOnDemand) {
    auto rs = com::New<ado::Recordset>();
    rs->Fields()->Append("FNumber", ado::adVarWChar, 20);
    rs->Fields()->Append("FQty", ado::adDouble);
    rs->Open();
    for (int i = 1; i <= 3; ++i) {
        rs->AddNew();
        rs->SetValue("FNumber", "0" + std::to_string(i));
        rs->SetValue("FQty", i * 1.5);
        rs->Update();
    }
    rs->MoveFirst();
    FakeReport::rows = rs;
    Run("Rpt302");
    const Variant report = FakeViewer::shown;
    ASSERT_TRUE(report.IsObject());
    // Every other member is the Application's own.
    EXPECT_TRUE(com::Get(report, "Result")("OK").ToBool());
    EXPECT_TRUE(com::Get(report, "rs").IsObject());

    const Variant rows = com::Get(report, "VectRs");
    EXPECT_EQ(com::Get(rows, "Count").ToLong(), 3);
    const Variant second = com::Get(rows, "Item", 2);
    EXPECT_EQ(second("fnumber").Str(), "02");
    EXPECT_DOUBLE_EQ(second("FQTY").ToDouble(), 3.0);
    EXPECT_EQ(rs->AbsolutePosition(), 1);   // the set's cursor stays where it was
    // Rows are read when asked: a change of the set shows in the next read.
    rs->MoveLast();
    rs->SetValue("FNumber", "99");
    rs->Update();
    EXPECT_EQ(com::Get(rows, "Item", 3)("FNumber").Str(), "99");
    EXPECT_EQ(RaisedBy([&] { com::Get(rows, "Item", 4); }).number, 9);
    // A filter of the set is the row list's order too.
    rs->SetFilter(Variant("FQty > 2"));
    EXPECT_EQ(com::Get(rows, "Count").ToLong(), 2);
    EXPECT_EQ(com::Get(rows, "Item", 1)("FNumber").Str(), "02");
}

TEST_F(RptApp, CancelledFilterEndsQuietlyAndFailuresAreRaised) {
    FakeReport::filterOK = false;
    Run("Rpt303");
    EXPECT_EQ(seen, (std::vector<std::string>{"RptID=303", "ShowFilter True"}));

    FakeReport::filterOK = true;
    FakeReport::dataOK = false;
    FakeReport::error = "开始日期不能大于结束日期";
    Raised r = RaisedBy([&] { Run("Rpt304"); });
    EXPECT_EQ(r.number, 5);
    EXPECT_EQ(r.description, "开始日期不能大于结束日期");
    FakeReport::error.clear();
    r = RaisedBy([&] { Run("Rpt304"); });
    EXPECT_NE(r.description.find("库存查询表"), std::string::npos);
    EXPECT_FALSE(FakeViewer::shown.IsObject());

    // A parameter that names no report of any component.
    for (const char* p : {"Rpt99999", "Other", "Rpt"}) {
        r = RaisedBy([&] { Run(p); });
        EXPECT_EQ(r.number, 5) << p;
        EXPECT_NE(r.description.find(p), std::string::npos) << p;
    }
}

}  // namespace
