// The printer's late-bound face.
#include "platform/ui/grid/grid_font.h"
#include "platform/ui/grid/grid_print.h"
#include "platform/ui/small/common.h"
#include "platform/vb/error.h"

namespace ui::grid {

using com::Args;
using com::Variant;

namespace {

QString Q(const Variant& v) { return QString::fromStdString(v.ToString()); }
Variant V(const QString& s) { return Variant(s.toStdString()); }

// One page of the last pagination.
class PageInfo : public com::Object {
    COM_DECLARE_MEMBERS(Page)
public:
    explicit PageInfo(const PrintedPage& p) : page(p) {}
    PrintedPage page;
};

// The page list of the last pagination.
class PageList : public com::Object {
    COM_DECLARE_MEMBERS(PrtPage)
public:
    explicit PageList(GridPrinter* p) : printer(p) {}
    com::Ptr<GridPrinter> printer;
};

const com::Members* PageInfo::GetMembers() const {
    using P = PageInfo;
    static const com::Members m = com::MakeMembers<P>({
        {"VFrom", com::PropGet, [](P& p, Args&) -> Variant { return Variant(p.page.vFrom); }},
        {"VTo", com::PropGet, [](P& p, Args&) -> Variant { return Variant(p.page.vTo); }},
    });
    return &m;
}

const com::Members* PageList::GetMembers() const {
    using L = PageList;
    static const com::Members m = com::MakeMembers<L>({
        {"PageCount", com::PropGet, [](L& l, Args&) -> Variant { return Variant(int(l.printer->pages.size())); }},
        {"Page", com::PropGet | com::Default, [](L& l, Args& a) -> Variant {
             const int n = a[0].ToLong();
             if (n < 1 || n > int(l.printer->pages.size())) vb::Raise(vb::errSubscript);
             return Variant(new PageInfo(l.printer->pages[size_t(n) - 1]));
         }},
    });
    return &m;
}

com::Ptr<HeadFootSlot> SlotAt(std::array<com::Ptr<HeadFootSlot>, 10>& list, const Args& a) {
    const int i = a[0].ToLong();
    if (i < 0 || i > 9) vb::Raise(vb::errSubscript);
    return list[size_t(i)];
}

}  // namespace

const com::Members* HeadFootSlot::GetMembers() const {
    using S = HeadFootSlot;
    static const com::Members m = com::MakeMembers<S>({
        {"Text", com::PropGet | com::Default, [](S& s, Args&) -> Variant { return V(s.text); }},
        {"Text", com::PropLet, [](S& s, Args& a) -> Variant { s.text = Q(a.Value()); return {}; }},
        {"Font", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.font.get()); }},
        // Setting the font takes over the other font's properties; the slot
        // keeps a font of its own, so later changes to either stay apart.
        {"Font", com::PropSet | com::PropLet, [](S& s, Args& a) -> Variant { CopyFont(*s.font, a.Value()); return {}; }},
        {"ForeColor", com::PropGet, [](S& s, Args&) -> Variant { return Variant(int(s.foreColor)); }},
        {"ForeColor", com::PropLet, [](S& s, Args& a) -> Variant { s.foreColor = a.Value().ToLong(); return {}; }},
        {"BackColor", com::PropGet, [](S& s, Args&) -> Variant { return Variant(int(s.backColor)); }},
        {"BackColor", com::PropLet, [](S& s, Args& a) -> Variant { s.backColor = a.Value().ToLong(); return {}; }},
    });
    return &m;
}

const com::Members* GridPrinter::GetMembers() const {
    using P = GridPrinter;
    static const com::Members m = com::MakeMembers<P>({
        {"Header", com::PropGet, [](P& p, Args& a) -> Variant { return Variant(SlotAt(p.headers, a).get()); }},
        {"Footer", com::PropGet, [](P& p, Args& a) -> Variant { return Variant(SlotAt(p.footers, a).get()); }},
        {"NoteText", com::PropGet, [](P& p, Args&) -> Variant { return V(p.note); }},
        {"NoteText", com::PropLet, [](P& p, Args& a) -> Variant { p.note = Q(a.Value()); return {}; }},
        {"PageMode", com::PropGet, [](P& p, Args&) -> Variant { return Variant(p.pageMode); }},
        {"PageMode", com::PropLet, [](P& p, Args& a) -> Variant {
             const int v = a.Value().ToLong();
             if (v != kPageNatural && v != kPageFitWidth) vb::Raise(380, "Printer", "Invalid property value");
             p.pageMode = v;
             return {};
         }},
        {"Switch", com::PropGet, [](P& p, Args& a) -> Variant { return Variant(p.Switch(a[0].ToLong())); }},
        {"Switch", com::PropLet, [](P& p, Args& a) -> Variant { p.SetSwitch(a[0].ToLong(), a.Value().ToBool()); return {}; }},
        {"Margin", com::PropGet, [](P& p, Args& a) -> Variant { return Variant(float(p.Margin(a[0].ToLong()))); }},
        {"Margin", com::PropLet, [](P& p, Args& a) -> Variant {
             const double v = a.Value().ToDouble();
             if (v < 0 || v > 200) vb::Raise(380, "Printer", "Invalid property value");
             p.Margin(a[0].ToLong()) = v;
             return {};
         }},
        {"SetupData", com::PropGet, [](P& p, Args&) -> Variant {
             const QByteArray bytes = p.SettingsText().toUtf8();
             std::vector<Variant> items;
             items.reserve(size_t(bytes.size()));
             for (char b : bytes) items.push_back(Variant::Byte(uint8_t(b)));
             return Variant(vb::Array(std::move(items), 0));
         }},
        {"SetupData", com::PropLet, [](P& p, Args& a) -> Variant {
             // Settings that cannot be read leave the printer as it was.
             const Variant& v = a.Value();
             if (!v.IsArray()) return {};
             QByteArray bytes;
             for (const Variant& b : v.RawArray().items()) {
                 const int x = b.ToLong();
                 if (x < 0 || x > 255) return {};
                 bytes.append(char(x));
             }
             p.ApplySettingsText(QString::fromUtf8(bytes));
             return {};
         }},
        {"PrtPage", com::PropGet, [](P& p, Args&) -> Variant { return Variant(new PageList(&p)); }},
        {"Printed", com::PropGet, [](P& p, Args&) -> Variant { return Variant(p.printed); }},
        {"PageSetup", com::Method, [](P& p, Args&) -> Variant { return Variant(p.PageSetupDialog()); }},
        {"PrinterSetup", com::Method, [](P& p, Args&) -> Variant { return Variant(p.PrinterSetupDialog()); }},
        {"Preview", com::Method, [](P& p, Args&) -> Variant { p.Preview(); return {}; }},
        {"Print", com::Method, [](P& p, Args& a) -> Variant {
             p.Print(a.IsMissing(0) ? QString() : Q(a[0]));
             return {};
         }},
    });
    return &m;
}

}  // namespace ui::grid
