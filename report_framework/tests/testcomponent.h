#pragma once
// A small report component of the tests' own, shaped like the stock
// component: report classes and filter forms by id, an item-by-item summary
// (10412) with its detail report (10413), a plain report (302), a report
// whose data call fails (999) and a faulty one that lets its error escape
// and leaves its window open (998). The reports read a SQLite database the test
// builds, through the framework's ExecuteSQL.
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "report_framework/component.h"

namespace rfwtest {

// What the test component's reports and forms did, in order.
std::vector<std::string>& Log();

// The account set of a test: a new SQLite file with goods rows (t_Stock,
// with a total row), branches (t_Branch) and items (t_Item); the login
// property string names it and the environment dictionary is published.
class ReportDatabase {
public:
    ReportDatabase();
    ~ReportDatabase();
    void Exec(const std::string& sql);
    const std::string& File() const { return file_; }
    std::string ConnectionText() const { return "Provider=SQLite;Data Source=" + file_; }
private:
    std::string file_;
    struct Impl;
    Impl* d_;
};

// The test component ("QELTestRpt"; its Application is served in-process).
extern const rpt::ComponentSpec kTestRpt;
void ServeTestComponent();

// The filter form of the test component: a stock range and a date range in
// text boxes, OK and Cancel; OK turns the fields into its Result.
class frmFilterTest : public ui::Form {
public:
    explicit frmFilterTest(std::string name);
    com::Ptr<ui::TextBox> txtBStock, txtEStock, txtBDate;
    com::Ptr<ui::CommandButton> cmdOK, cmdCancel;
    int32_t RptID = 0;
    bool ShowFilter = false;
    com::Variant Result = com::Variant::Nothing();
    std::string FilterString;
protected:
    const com::Members* GetMembers() const override;
private:
    void Form_Load() override;
};

}  // namespace rfwtest
