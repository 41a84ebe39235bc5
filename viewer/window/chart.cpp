// The report window's charts: the report's own, or one drawn from the
// selected grid rows through a saved chart plan.
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "platform/vb/strings.h"
#include "viewer/window/frmreportdata.h"
#include "viewer/window/window_detail.h"

namespace viewer {

using com::Variant;
using namespace viewer::window;

namespace {

constexpr int kMaxChartRows = 200;
constexpr const char* kNoRowsChosen = "请先在报表中选择要生成图表的行（单击一行，或按住 Ctrl 或 Shift 键选择多行），再点击图表。";

// The leading decimal number of a cell text, thousands separators removed.
double ChartNumber(const std::string& text) {
    std::string plain;
    for (char c : text)
        if (c != ',') plain += c;
    return vb::Val(std::string_view(plain));
}

}  // namespace

void frmReportData::ShowReportChart() {
    com::Ptr<ui::Form> dialog;
    try {
        const Variant own = com::Call(com::Get(m_Report, "Property"), "GetValue", "ShowChart", 0);
        const auto& s = ldgMain->State();
        if (vb::CDbl(own) != 0) {
            if (s.currentRow > s.fixedRows) com::Call(m_Report, "ShowChart", Variant::Long(s.currentRow - s.fixedRows));
            return;
        }
        const std::vector<int> selected = ldgMain->SelectedRows();
        const int n = std::min<int>(int(selected.size()), kMaxChartRows);
        // Without a row chosen the tool would do nothing at all: the user
        // is told what it charts.
        if (n <= 0) {
            Inform(kNoRowsChosen, "程序提示");
            return;
        }
        const Variant colInfo = com::Call(m_List, "GetColInfo");
        const int32_t rptID = vb::CLng(com::Get(m_List, "m_RptID"));
        const int32_t typeID = vb::CLng(com::Get(m_List, "m_CateGroy"));
        for (auto plan = ChartPlanDialog(dialog, colInfo, rptID, typeID); vb::CBool(plan->Item("OK"));
             plan = ChartPlanDialog(dialog, colInfo, rptID, typeID)) {
            const int cols = ldgMain->State().cols;
            const int rowKey = vb::CLng(plan->Item("RowKey"));
            if (rowKey > cols) {
                Inform("方案中的行关键字在报表中不存在，请修改方案", "程序提示");
                continue;
            }
            std::vector<int> dataCols;
            const vb::Array parts = vb::Split(plan->Item("SelCol").ToString(), ";");
            for (int32_t i = parts.LBound(); i <= parts.UBound(); ++i) dataCols.push_back(vb::CLng(parts[i]));
            if (dataCols.empty()) vb::Raise(vb::errSubscript, "frmReportData");
            int m = int(dataCols.size());
            if (dataCols.back() > cols) {
                if (ui::MsgBox(Txt("方案中存在与报表不符的数据列，是否继续？"), ui::vbInformation | ui::vbOKCancel,
                               Txt("程序提示")) == ui::vbCancel)
                    continue;
                m = 0;
                for (int i = int(dataCols.size()); i >= 1; --i)
                    if (dataCols[size_t(i) - 1] <= cols) {
                        m = i;
                        break;
                    }
                if (m == 0) {
                    Inform("方案中的数据列与报表全部不符，请修改方案", "程序提示");
                    continue;
                }
            }
            vb::Array values({{0, n - 1}, {0, m - 1}});
            auto categories = trellis::Vector::New();
            for (int i = 0; i < n; ++i) {
                const int row = selected[size_t(i)];
                for (int j = 0; j < m; ++j)
                    values.At({i, j}) = ChartNumber(ldgMain->CellText(row, dataCols[size_t(j)]).toStdString());
                auto title = trellis::Dictionary::New();
                title->Set("FTitle", ldgMain->CellText(row, rowKey).toStdString());
                categories->Add(Variant(title.get()));
            }
            Variant chart = com::CreateObject("ReportChart.PublicFunction");
            Variant v(values), c(categories.get());
            com::Call(chart, "DrawView", plan->Item("Title"), com::ByRef(v), com::ByRef(c), plan->Item("cVec"),
                      plan->Item("Chart"), plan->Item("Series"));
        }
    } catch (const vb::Error&) {
        // The run ends without a message.
    }
    if (dialog) Guarded([&] { dialog->Unload(); });
}

}  // namespace viewer
