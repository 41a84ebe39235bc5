#pragma once
// A report window over a fake report object of three columns, on the demo
// account set (the list object keeps the user's layout there).
#include <gtest/gtest.h>

#include "platform/ui/tests/harness.h"
#include "stock_data/tests/stockfixture.h"
#include "viewer/core/viewerstate.h"
#include "viewer/window/frmreportdata.h"
#include "viewer/window/tests/fakereport.h"
#include "viewer/window/tests/settle.h"

namespace viewertest {

inline Variant Column(const char* caption, const char* name, int type = 1, const char* second = "") {
    return Variant(Dict({{"FColCaption", caption},
                         {"FHeadSecond", second},
                         {"FColType", type},
                         {"FColName", name},
                         {"FVisible", 1}})
                       .get());
}

inline Variant Row(const char* number, const char* name, double qty) {
    return Variant(Dict({{"FNumber", number}, {"FName", name}, {"FQty", qty}}).get());
}

// A report of three columns and the given rows.
inline com::Ptr<FakeReport> SampleReport(std::vector<Variant> rows, Variant rptID = 7) {
    auto r = com::New<FakeReport>();
    r->Prop("Name", "测试报表").Prop("RptProperty", 1);
    if (!rptID.IsEmpty()) r->Value("RptID", rptID);
    r->Value("Header", Variant(Vec({Column("代码", "FNumber"), Column("名称", "FName"), Column("数量", "FQty", 7)}).get()));
    auto v = trellis::Vector::New();
    for (auto& row : rows) v->Add(row);
    r->Value("VectRs", Variant(v.get()));
    r->Value("Title", Variant(Vec({Variant(Dict({{"FIndex", 0}, {"FCaption", "日期：2024-01-01"}}).get())}).get()));
    r->Value("Result", Variant(Dict({{"OK", true}}).get()));
    return r;
}

inline std::vector<Variant> Rows(int n) {
    std::vector<Variant> rows;
    for (int i = 1; i <= n; ++i) rows.push_back(Row(("A" + std::to_string(i)).c_str(), "商品", i));
    return rows;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        viewer::SetPropsStr(session.PropsString());
        viewer::SetEditionIndex(2);   // the edition of the demo account set's product
    }
    com::Ptr<viewer::frmReportData> Open(const com::Ptr<FakeReport>& report) {
        auto f = com::New<viewer::frmReportData>();
        f->Load();
        f->Show();
        f->ShowReport(Variant(report.get()));
        return f;
    }
    stocktest::Session session;
    ui::test::Script script;
};


}  // namespace viewertest
