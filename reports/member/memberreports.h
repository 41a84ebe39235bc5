#pragma once
// The member report component QELVipRpt: stored value and points changes,
// member consumption and its detail, gift redemption and top-ups, by report
// id. Each report is data on the sales report frame; the forms are the
// framework's filter-form frame with the member forms' branch rules. Code only
// where a report truly differs: 10902's end date, the branch row that the
// first two forms close up, and 10901's year and month.
#include <cstdint>
#include <span>

#include "report_framework/component.h"
#include "reports/sales/salesframe.h"

namespace ui::small { class IntText3D; }

namespace viprpt {

using namespace rpt::defs;

// The data server of the member reports.
inline constexpr const char* kVipDataServer = "QELMVipRpt.GLData";

// Stored-value cards shared between branches: the environment's
// "SVCardShareType", False when missing.
bool SVCardShareType();

// A member report: the sales frame's definition, the groupings its run
// accepts ("GroupBy"; empty: none is read), whether it puts a date-range
// title object into the result, and, for a report whose column order follows
// the grouping, the pool of its columns and one order (pool indexes) per
// grouping, in the order of groupings.
struct MemberReportDef {
    salesrpt::SalesReportDef sales;
    std::span<const int32_t> groupings = {};
    bool titleObject = true;
    std::span<const ColumnDef> pool = {};
    std::span<const std::span<const int>> orders = {};
};

class MemberReport : public salesrpt::SalesReport {
public:
    explicit MemberReport(const MemberReportDef& def);

    void BuiltRptTitleObject(DictPtr& dctResult, VectorPtr& dctTitle, DictPtr& dctProperty) override;
    com::Variant GetRptList(VectorPtr& m_header, com::Ptr<rpt::Bar>& m_ProgBar, com::Variant& m_Rs,
                            DictPtr& m_Result) override;

protected:
    void MoreColumns(Run& run) override;
    const MemberReportDef& MemberDef() const { return mdef_; }

private:
    const MemberReportDef& mdef_;
};

extern const MemberReportDef kRpt10901, kRpt10902, kRpt10903, kRpt10904, kRpt10905;

using Rpt10901 = rpt::Defined<MemberReport, kRpt10901>;
// The data call sees the end date one day on.
class Rpt10902 : public MemberReport {
public:
    Rpt10902() : MemberReport(kRpt10902) {}
    com::Variant GetRptList(VectorPtr& m_header, com::Ptr<rpt::Bar>& m_ProgBar, com::Variant& m_Rs,
                            DictPtr& m_Result) override;
};
using Rpt10903 = rpt::Defined<MemberReport, kRpt10903>;
using Rpt10904 = rpt::Defined<MemberReport, kRpt10904>;
using Rpt10905 = rpt::Defined<MemberReport, kRpt10905>;

// The member forms: the branch look-up's condition follows the sharing
// setting (" x2.FParentID=0 " shared, else without the trade-type 1 shops),
// unless the form keeps its row's own condition. IsShowBranch hides the
// branch row, writes the own branch number into its boxes and closes the
// rows below it up, once per form, when the form's rule lets it.
class MemberFilterForm : public rpt::FilterForm {
public:
    MemberFilterForm(const rpt::FilterFormDef& def, bool sharedLookup);
    void IsShowBranch();
    bool BranchRowClosed() const { return closed_; }

protected:
    void GetLookupInfo(ui::Control* ctl, int& lItemClass, std::string& sCondition) override;
    // Whether IsShowBranch may work now.
    virtual bool HideBranchRow() const { return false; }

private:
    bool sharedLookup_;
    bool closed_ = false;
};

extern const rpt::FilterFormDef kFilter10901, kFilter10902, kFilter10903, kFilter10904, kFilter10905;

// Year and month: the year picker and the month box; the branch range is
// saved empty at a branch with shared cards; a begin box left with an empty
// end box fills it.
class frmFilter10901 : public MemberFilterForm {
public:
    frmFilter10901();
    com::Ptr<ui::small::IntText3D> DtpMonth;

protected:
    void Form_Load() override;
    void SaveScheme(trellis::Dictionary& dict) override;
    void LoadScheme(trellis::Dictionary& dict) override;
    bool HideBranchRow() const override;
};

// The grouping by consumption branch only at the head office with shared
// cards; a card range with one end given is that one card.
class frmFilter10902 : public MemberFilterForm {
public:
    frmFilter10902() : MemberFilterForm(kFilter10902, true) {}

protected:
    void Form_Load() override;
    void SaveScheme(trellis::Dictionary& dict) override;
    void LoadScheme(trellis::Dictionary& dict) override;
    bool HideBranchRow() const override;
};

class frmFilter10903 : public MemberFilterForm {
public:
    frmFilter10903() : MemberFilterForm(kFilter10903, true) {}
};
class frmFilter10904 : public MemberFilterForm {
public:
    frmFilter10904() : MemberFilterForm(kFilter10904, true) {}
};
class frmFilter10905 : public MemberFilterForm {
public:
    frmFilter10905() : MemberFilterForm(kFilter10905, true) {}
};

// The component's report-id table; it copies no "OpenNew".
extern const rpt::ComponentSpec kVipRpt;

}  // namespace viprpt
