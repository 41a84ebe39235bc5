// ICList: export column names, the printer settings INI, page balances and
// the column information of the chart dialogs.
#include <climits>

#include <QByteArray>

#include "platform/ui/grid/grid_print.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"
#include "platform/win/profile.h"
#include "viewer/core/iclist.h"
#include "viewer/core/iclist_detail.h"
#include "viewer/core/mparse.h"

namespace viewer {

using com::Variant;

namespace {

using detail::Number;
using detail::Text;

void LetAt(const Variant& obj, const char* name, int32_t index, Variant value) {
    com::Args args{Variant(index), std::move(value)};
    com::Invoke(obj, name, com::PropLet, args);
}

// The printer's keys in the order they are written.
struct MarginKey { const char* key; int side; };
constexpr MarginKey kMargins[] = {
    {"PageTopMargin", 2}, {"PageLeftMargin", 1}, {"PageRightMargin", 4}, {"PageBottomMargin", 8}};
struct OptionKey { const char* key; int flag; };
constexpr OptionKey kOptions[] = {
    {"CenterHorz", 16}, {"CenterVert", 32}, {"ColorPrint", 1}, {"FooterAtPageBottom", 8},
    {"GridExtend", 4}, {"NotPrtFrame", 512}, {"NotPrtHLine", 1024}, {"NotPrtVLine", 2048},
    {"PhysicPages", 128}, {"PN", 64}, {"SavingPaper", 256}, {"WholeHeadFooterPerPage", 2}};

bool Failed(const vb::Error& e) { return e.Number() != 0 || !e.Description().empty(); }

// A caption without what the header merging reads at its end: a cell
// separator "|", then a marker "$" or "+". A caption without them keeps
// every character.
std::string WithoutMarker(std::string caption) {
    if (!caption.empty() && caption.back() == '|') caption.pop_back();
    if (!caption.empty() && (caption.back() == '$' || caption.back() == '+')) caption.pop_back();
    return caption;
}

}  // namespace

std::string ICList::IniPath() const {
    // The window names the file after the report title, which may hold
    // characters no file name may; a full path is kept as it is.
    if (!m_IniFileName.empty() && m_IniFileName.front() == '/') return m_IniFileName;
    return win::SafeFileName(m_IniFileName);
}

int32_t ICList::ExportData(const Variant& Export) {
    ui::Gridmere* g = grid_.get();
    const int cols = g ? g->State().cols : 0;
    auto hidden = [&](int i) {
        bool h = false;
        vb::TryRun([&] { h = g->State().Column(i).Hidden(); });
        return h;
    };
    vb::TryRun([&] {
        int visible = 0;
        for (int i = 1; i <= cols; ++i) visible += hidden(i) ? 0 : 1;
        com::Let(Export, "Cols", visible);
    });

    std::vector<std::string> names(size_t(cols) + 1);
    std::string group;
    int32_t n = 0;
    for (int i = 1; i <= cols; ++i) {
        vb::TryRun([&] {
            const std::string top = g->CellText(1, i).toStdString();
            if (!top.empty()) group = top;
        });
        if (hidden(i)) continue;
        ++n;
        vb::TryRun([&] {
            std::string name = group + g->CellText(2, i).toStdString();
            name = vb::Replace(vb::Replace(vb::Replace(name, "-", ""), "/", ""), ".", "．");
            names[size_t(i)] = name;
            bool repeated = false;
            const vb::Error e = vb::TryRun([&] {
                for (int j = 1; j < i && !repeated; ++j) repeated = names[size_t(j)] == name;
            });
            if (Failed(e)) {
                ui::MsgBox(MParse::GetLocalText(e.Description()), ui::vbInformation, MParse::GetLocalText("Orvane提示"));
                repeated = false;
            }
            std::string exportName = repeated ? name + std::to_string(i) : name;
            if (vb::IsNumeric(Variant(exportName))) exportName = "F" + exportName;
            LetAt(Export, "ColName", n, exportName);
        });
        vb::TryRun([&] {
            const int32_t t = size_t(i) <= columns_.size() ? columns_[size_t(i) - 1].type : 1;
            if (t == 2 || t == 4 || t == 6 || t < 0) LetAt(Export, "ColType", n, 7);
            // An export object without formats writes the cells as they come.
            const std::string format = ExportFormat(t);
            if (!format.empty()) vb::TryRun([&] { LetAt(Export, "ColFormat", n, format); });
        });
        vb::TryRun([&] { LetAt(Export, "ColSize", n, 255); });
    }
    if (g) vb::TryRun([&] { com::Let(Export, "Rows", g->State().rows - g->State().fixedRows); });
    Variant name = m_RptName;
    int32_t result = 0;
    struct CacheScope {
        RowCache& c;
        explicit CacheScope(RowCache& cache) : c(cache) {
            c = RowCache{};
            c.on = true;
        }
        ~CacheScope() { c = RowCache{}; }
    } scope(rowCache_);
    vb::TryRun([&] { result = com::Call(Export, "Export", com::ByRef(name)).ToLong(); });
    return result;
}

Variant ICList::GetSet(const std::string& Section, const std::string& Key, const Variant& Defaultsetting) {
    if (Defaultsetting.IsNumericType()) {
        const int32_t v = win::GetPrivateProfileInt(Section, Key, INT32_MIN, IniPath());
        return v == INT32_MIN ? Defaultsetting : Variant(v);
    }
    return Variant(win::GetPrivateProfileString(Section, Key, Text(Defaultsetting), IniPath(), 65536));
}

bool ICList::SaveSet(const std::string& Section, const std::string& Key, const Variant& Setting) {
    bool ok = false;
    vb::TryRun([&] { ok = win::WritePrivateProfileString(Section, Key, Text(Setting), IniPath()); });
    return ok;
}

void ICList::SaveLdgPrinterSetting(const std::string& Section, ui::Gridmere& grid) {
    auto& printer = grid.Printer();
    const QByteArray bytes = printer.SettingsText().toUtf8();
    std::string setup;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i) setup += "|";
        setup += std::to_string(int(uint8_t(bytes[i])));
    }
    SaveSet(Section, "PrintSetting", setup);
    for (const auto& m : kMargins) SaveSet(Section, m.key, vb::SingleText(float(printer.Margin(m.side))));
    SaveSet(Section, "PageMode", std::to_string(printer.pageMode));
    for (const auto& o : kOptions) SaveSet(Section, o.key, printer.Switch(o.flag) ? "1" : "0");
}

void ICList::GetLdgPrinterSetting(const std::string& Section, ui::Gridmere& grid) {
    auto& printer = grid.Printer();
    for (const auto& m : kMargins)
        vb::TryRun([&] { printer.Margin(m.side) = GetSet(Section, m.key, float(printer.Margin(m.side))).ToDouble(); });
    vb::TryRun([&] { printer.pageMode = GetSet(Section, "PageMode", printer.pageMode).ToLong(); });
    for (const auto& o : kOptions)
        vb::TryRun([&] {
            printer.SetSwitch(o.flag, GetSet(Section, o.key, printer.Switch(o.flag) ? 1 : 0).ToLong() == 1);
        });
    vb::TryRun([&] {
        const std::string text = GetSet(Section, "PrintSetting", "").Str();
        if (text.empty()) return;
        const vb::Array parts = vb::Split(text, "|");
        if (parts.size() < 2) return;
        QByteArray bytes;
        for (const Variant& p : parts.items()) bytes.append(char(uint8_t(vb::CByte(p))));
        printer.ApplySettingsText(QString::fromUtf8(bytes));
    });
}

void ICList::CalPageBal() {
    PageBal = trellis::Dictionary::New();
    if (!grid_) return;
    const auto& pages = grid_->Printer().pages;

    std::vector<size_t> amounts;
    int label = -1;
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].type == 6) amounts.push_back(i);
        else if (label < 0) label = int(i);
    }
    PageBal->Reserve(2 * pages.size());
    std::vector<double> running(columns_.size(), 0);
    std::string lastCarried;   // the carried-forward line of the last page that counted rows
    int prevFrom = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::string n = std::to_string(p + 1);
        const auto& page = pages[p];
        if (p > 0 && page.vFrom == prevFrom) {
            // Columns continued on another sheet: the same rows, the same lines.
            const std::string before = std::to_string(p);
            PageBal->Set(n + "CQ", PageBal->Item(before + "CQ"));
            PageBal->Set(n + "GC", PageBal->Item(before + "GC"));
            continue;
        }
        prevFrom = page.vFrom;
        // Without an amount column the lines hold no sums: the page's rows
        // need not be read (a million-row report has tens of thousands of pages).
        for (int r = page.vFrom; !amounts.empty() && r <= page.vTo; ++r) {
            Row row;
            vb::TryRun([&] { row = RowAt(r - 2); });
            if (!row) continue;
            // A total row restarts the amounts, also one that carries no
            // FSumSort but only its marker (the custom reports' "合计：").
            const bool total = Number(row.Item(kSumSort_)) != 0 || TotalMarker(row) != TotalKind::None;
            for (size_t c : amounts) {
                if (total) running[c] = 0;
                else vb::TryRun([&] { running[c] += Number(row.Item(columns_[c].key)); });
            }
        }
        const std::string brought = vb::Replace(lastCarried, "过次页", "承前页");
        std::string carried;
        for (size_t i = 0; i < columns_.size(); ++i) {
            if (int(i) == label) carried += "过次页|";
            else if (columns_[i].type == 6) carried += vb::Format(running[i], "###0.00") + "|";
            else carried += "|";
        }
        PageBal->Set(n + "CQ", brought);
        PageBal->Set(n + "GC", carried);
        lastCarried = carried;
    }
}

com::Ptr<trellis::Vector> ICList::GetColInfo() {
    com::Ptr<trellis::Vector> info;
    const vb::Error e = vb::TryRun([&] {
        if (!header_) vb::Raise(vb::errObjectVariableNotSet);
        auto result = trellis::Vector::New();
        std::string group;
        for (int b = 1; b <= header_->Count(); ++b) {
            auto col = com::QueryInterface<trellis::Dictionary>(header_->Item(b));
            if (!col) vb::Raise(vb::errObjectRequired);
            const std::string caption = Text(col->Item("FColCaption"));
            const std::string second = Text(col->Item("FHeadSecond"));
            if (!caption.empty() && !second.empty()) group = WithoutMarker(vb::Replace(caption, "+|", ""));
            // A column without any caption cannot be offered.
            if (caption.empty() && second.empty()) vb::Raise(vb::errInvalidProcedureCall);
            auto item = trellis::Dictionary::New();
            item->Set("FColCaption", second.empty() ? WithoutMarker(caption) : group + "-" + second);
            item->Set("FColOrder", b);
            item->Set("FColType", col->Item("FColType"));
            result->Add(Variant(item));
        }
        info = result;
    });
    return Failed(e) ? nullptr : info;
}

}  // namespace viewer
