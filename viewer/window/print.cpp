// The report window's printing: print and preview (also in the multi-page
// form the report lays out for paper), the print header and footer with
// their defaults and the window's own keywords, the grid's print-time
// notices, and the row hand-over to the export.
#include <QPrinterInfo>

#include "platform/com/exportrows.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid_print.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/interaction.h"
#include "platform/ui/small/common.h"
#include "platform/vb/convert.h"
#include "platform/vb/dates.h"
#include "platform/vb/format.h"
#include "viewer/core/iclist.h"
#include "viewer/window/frmreportdata.h"
#include "viewer/window/window_detail.h"

namespace viewer {

using com::Variant;
using namespace viewer::window;

namespace {

constexpr const char* kAllTitles =
    "&[FTitle1]|&[FTitle2]|&[FTitle3]|&[FTitle4]|&[FTitle5]"
    "|&[FTitle6]|&[FTitle7]|&[FTitle8]|&[FTitle9]|&[FTitle10]|&[FTitle11]";

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void frmReportData::PrintReport(bool preview) {
    ApplyHeadFoot();
    if (m_MultiPage) {
        Variant pages = com::Get(m_Report, "MutilPageRs");
        if (!pages.IsObject() || pages.IsNothing()) {
            com::Call(m_Report, "GetMutilPageData");
            Variant result = com::Get(m_Report, "Result");
            if (!vb::CBool(result("OK"))) {
                const std::string error = result("Error").Str();
                if (!error.empty()) Inform(error, "程序提示");
                m_MultiPage = false;
                return;
            }
        }
        BuildList();
    }
    ldgMain->Visible(true);
    auto& printer = ldgMain->Printer();
    if (preview) {
        printer.Preview();
    } else if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        printer.Print();
    } else {
        // Without a printer the pages go to a PDF file the user names.
        ui::FileDialogRequest request;
        request.save = true;
        request.title = Txt("打印到PDF文件");
        request.filter = "PDF 文件 (*.pdf)|*.pdf";
        request.fileName = lblTitle->Caption() + ".pdf";
        request.defaultExt = "pdf";
        if (auto file = ui::Interaction::FileDialog(request)) printer.Print(Q(*file));
    }
    if (m_MultiPage) {
        m_MultiPage = false;
        BuildList();
    }
    com::Call(m_List, "SaveLdgPrinterSetting", "ReportView", Variant(ldgMain.get()));
    com::Call(m_List, "SaveHeadFoot");
}

void frmReportData::SetHeadFootFont(int16_t index, int32_t& kind) {
    auto& printer = ldgMain->Printer();
    auto& slot = kind == 0 ? printer.headers[size_t(index)] : printer.footers[size_t(index)];
    auto font = com::New<ui::small::StdFont>(lblCpt(0)->FontName(), lblCpt(0)->FontSize());
    font->Bold(lblCpt(0)->FontBold());
    slot->font = font;
    slot->backColor = ui::RGB(255, 255, 255);
    slot->foreColor = ui::RGB(0, 0, 0);
}

void frmReportData::RestoreHeadFoot() {
    for (int16_t i = 0; i <= 9; ++i) {
        int32_t header = 0, footer = 1;
        SetHeadFootFont(i, header);
        SetHeadFootFont(i, footer);
    }
    auto& printer = ldgMain->Printer();
    printer.headers[0]->text.clear();
    auto& title = *printer.headers[1];
    title.text = Q(lblTitle->Caption());
    auto props = FontProps();
    auto font = com::New<ui::small::StdFont>(props->GetValue("Font.Name", "宋体").ToString(), lblTitle->FontSize());
    font->Charset(props->GetValue("Font.Charset", 134).ToLong());
    font->Bold(lblTitle->FontBold());
    title.font = font;
    title.backColor = ui::RGB(255, 255, 255);
    title.foreColor = ui::RGB(0, 0, 0);
    const char* rowsText[] = {"&[FTitle1]|&[FTitle2]", "&[FTitle3]|&[FTitle4]|&[FTitle5]",
                              "&[FTitle6]|&[FTitle7]|&[FTitle8]", "&[FTitle9]|&[FTitle10]|&[FTitle11]"};
    printer.headers[2]->text.clear();
    for (int r = 0; r < 4; ++r) printer.headers[size_t(3 + r)]->text = m_TitleRows >= r + 1 ? Q(rowsText[r]) : QString();
    for (int i = 7; i <= 9; ++i) printer.headers[size_t(i)]->text.clear();
    for (int i = 0; i <= 9; ++i) printer.footers[size_t(i)]->text.clear();
    printer.footers[1]->text = QStringLiteral("第&[页]页/共&[总页]页");
    SetPrinterFonts(*ldgMain);
    com::Call(m_List, "SaveHeadFoot");
}

// The grid's notices while it is laid out and printed.
void frmReportData::ldgMain_Notify(int Kind, const std::string& Name, const Variant& Value1, const Variant& Value2,
                                   Variant& Answer) {
    if (Kind == 1) {
        // A column width changed: the layout is saved once the changes settle.
        if (Name == "ColWidthChanged") TimerSave->Enabled(true);
        return;
    }
    if (Kind == 3) {
        if (Name == "CustomKey") {
            if (m_MultiPage) {
                Variant row = Variant::Long(vb::CLng(Value2) - ldgMain->State().fixedRows - 1);
                Answer = com::Call(m_List, "GetTitle", Value1.ToString(), com::ByRef(row)).ToString();
                return;
            }
            const std::string key = Value1.ToString();
            if (key.size() > 6 && key.compare(0, 6, "FTitle") == 0 && vb::IsNumeric(Variant(key.substr(6)))) {
                const int n = vb::CLng(Variant(key.substr(6)));
                if (n >= 1 && n <= 11) Answer = lblCpt(n - 1)->Caption();
            } else if (key == "当前日期") {
                Answer = vb::Format(Variant(vb::Date()), "yyyy年mm月dd日");
            } else if (key == "当前操作员") {
                Answer = CurrentUserName();
            }
        } else if (Name == "HeadFoot_Keyword") {
            Guarded([&] { ui::Clipboard::SetText(kAllTitles); });
            Answer = true;
        }
        return;
    }
    if (Kind == 5 && !m_MultiPage) {
        if (Name == "Paging_OK") {
            com::Call(m_List, "CalPageBal");
        } else if (Name == "Prev" || Name == "Next") {
            Variant bal = com::Get(m_List, "PageBal");
            const std::string key = vb::NumberText(vb::CDbl(Value1)) + (Name == "Prev" ? "CQ" : "GC");
            Answer = com::Call(bal, "Item", key);
        }
    }
}

void frmReportData::Export_LoadData(int32_t nRow, Variant& ColData) {
    const auto& s = ldgMain->State();
    const int row = nRow + s.fixedRows;
    // The row's cells as the grid shows them, asked of the list object once
    // per row: the export passes every row once, and the grid need not
    // keep them all.
    Variant color = 0;
    const std::string line = com::Call(m_List, "DRowData", Variant::Long(row), com::ByRef(color)).ToString();
    const char sep = line.empty() ? '|' : line.back();
    size_t start = 0;
    int16_t pos = 0;
    for (int c = 1; c <= s.cols; ++c) {
        const size_t end = start < line.size() ? line.find(sep, start) : std::string::npos;
        const size_t from = start;
        start = end == std::string::npos ? line.size() : end + 1;
        if (s.Column(c).Hidden()) continue;
        ++pos;
        std::string cell = from < line.size() ? line.substr(from, end - from) : std::string();
        com::Args args = com::Args::Of(Variant::Integer(pos), Variant(std::move(cell)));
        com::Invoke(ColData, "", com::PropLet, args);
    }
}

namespace {

// The direct row hand-over: the cells of the grid's visible columns, by
// position, straight from the list object's rows; the same cells
// Export_LoadData hands over, with the numbers as numbers.
class ExportRows : public com::Object, public com::ExportRowSource {
public:
    ExportRows(com::Ptr<ICList> list, const ui::grid::GridState& s) : list_(std::move(list)), fixedRows_(s.fixedRows) {
        int pos = 0;
        for (int c = 1; c <= s.cols; ++c) positions_.push_back(s.Column(c).Hidden() ? -1 : pos++);
    }
    void ExportRow(int32_t nRow, std::vector<com::ExportCell>& cells) override {
        list_->ExportCells(nRow + fixedRows_, positions_, cells);
    }

private:
    com::Ptr<ICList> list_;
    int fixedRows_;
    std::vector<int> positions_;   // per grid column from 1, the export position or -1
};

}  // namespace

std::shared_ptr<void> frmReportData::HookExport(const Variant& exporter) {
    com::Ptr<com::Object> target = exporter.RawObject().get();
    const int cookie = target->Advise([this](std::string_view event, com::Args& a) {
        if (event == "LoadData") Export_LoadData(a[0].ToLong(), a[1]);
    });
    bool handOver = false;
    if (auto list = com::QueryInterface<ICList>(m_List)) {
        auto rows = com::New<ExportRows>(list, ldgMain->State());
        // An export object without the hand-over hears LoadData alone.
        handOver = Guarded([&] { com::Set(exporter, "RowSource", Variant(rows.get())); });
    }
    return std::shared_ptr<void>(nullptr, [target, cookie, handOver, exporter](void*) {
        target->Unadvise(cookie);
        if (handOver) vb::TryRun([&] { com::Set(exporter, "RowSource", Variant::Nothing()); });
    });
}

void frmReportData::ExportReport() {
    if (!CheckRight(0x4000)) return;
    Variant exporter = com::CreateObject("VOSKExpImp80.Export");
    const auto hook = HookExport(exporter);
    com::Call(m_List, "ExportData", exporter);
}

}  // namespace viewer
