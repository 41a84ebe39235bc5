// The grid's late-bound face: the control and its member objects.
#include "platform/ui/grid/grid_font.h"
#include "platform/ui/small/common.h"
#include "platform/ui/grid/grid_print.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/vb/error.h"

namespace ui {

using com::Args;
using com::Variant;

namespace {

QString Q(const Variant& v) { return QString::fromStdString(v.ToString()); }
Variant V(const QString& s) { return Variant(s.toStdString()); }

// A member object of the grid. One made for a call (Col(n), Cell(r, c))
// holds the grid, as VB's references do; one the grid keeps holds it
// weakly and fails cleanly once the grid is gone.
class GridPart : public grid::KeptPart {
public:
    // A part made for one call holds a counted reference, so `Set c = grid.Col(3)` keeps the grid
    // alive as long as c lives. A kept part leaves hold_ null: the grid's state owns that part,
    // and a counted reference back would make a ring in which neither is freed.
    explicit GridPart(Gridmere* g, bool kept = false) : g_(g), hold_(kept ? nullptr : g) {}
    // The parts reach the grid through here, so a part that has been orphaned raises a VB error
    // instead of following a dead pointer. Ask again for each use rather than storing the result.
    Gridmere& G() const {
        if (!g_) vb::Raise(vb::errObjectVariableNotSet, "Gridmere", "The grid no longer exists");
        return *g_;
    }
    grid::GridState& S() const { return G().State(); }
    // From this call on G() raises. hold_ needs no clearing in a kept part, which has none.
    void Orphan() override { g_ = nullptr; }

private:
    Gridmere* g_;
    com::Ptr<Gridmere> hold_;
};

class FaceObject : public GridPart {
    COM_DECLARE_MEMBERS(Face)
public:
    explicit FaceObject(Gridmere* g) : GridPart(g, true) {}
};

class ColumnObject : public GridPart {
    COM_DECLARE_MEMBERS(Col)
public:
    // Holds the column's number and not its state, so each read finds the settings as they are
    // now. Two objects made by Col(3) therefore show the same values.
    ColumnObject(Gridmere* g, int col) : GridPart(g), col(col) {}
    int col;
    // Reads come straight from the state. Writes go through Change, so that they pass through the
    // grid's own ChangeColumn and not behind its back.
    const grid::ColumnState& C() const { return S().Column(col); }
    void Change(const std::function<void(grid::ColumnState&)>& f) { G().ChangeColumn(col, f); }
};

class RowObject : public GridPart {
    COM_DECLARE_MEMBERS(Row)
public:
    // The row may lie beyond Rows, because the Row member refuses negative numbers only.
    RowObject(Gridmere* g, int row) : GridPart(g), row(row) {}
    int row;
};

class CellObject : public GridPart {
    COM_DECLARE_MEMBERS(Cell)
public:
    CellObject(Gridmere* g, int row, int col) : GridPart(g), row(row), col(col) {}
    int row, col;
};

class MergeObject : public GridPart {
    COM_DECLARE_MEMBERS(Merge)
public:
    explicit MergeObject(Gridmere* g) : GridPart(g, true) {}
};

class SelectionObject : public GridPart {
    COM_DECLARE_MEMBERS(Selection)
public:
    explicit SelectionObject(Gridmere* g) : GridPart(g, true) {}
};

// Counts the arguments in the brackets from 0. The value being assigned is not among them: for
// Face.Switch(128) = True, Arg(a, 0) is 128 and a.Value() is True.
int Arg(const Args& a, size_t i) { return a[i].ToLong(); }

}  // namespace

const com::Members* FaceObject::GetMembers() const {
    using F = FaceObject;
    // Built at the first call and then shared: the entries receive the object as an argument and
    // capture nothing, so one table serves the Face of any grid. A property that can be read and
    // set has two entries under one name, told apart by PropGet and PropLet. Reads look in the
    // state, writes call the grid's setters.
    static const com::Members m = com::MakeMembers<F>({
        {"Rows", com::PropGet, [](F& f, Args&) -> Variant { return Variant(f.S().rows); }},
        {"Rows", com::PropLet, [](F& f, Args& a) -> Variant { f.G().SetRows(a.Value().ToLong()); return {}; }},
        {"Cols", com::PropGet, [](F& f, Args&) -> Variant { return Variant(f.S().cols); }},
        {"Cols", com::PropLet, [](F& f, Args& a) -> Variant { f.G().SetCols(a.Value().ToLong()); return {}; }},
        {"FixedRows", com::PropGet, [](F& f, Args&) -> Variant { return Variant(f.S().fixedRows); }},
        {"FixedRows", com::PropLet, [](F& f, Args& a) -> Variant { f.G().SetFixedRows(a.Value().ToLong()); return {}; }},
        {"FixedCols", com::PropGet, [](F& f, Args&) -> Variant { return Variant(f.S().fixedCols); }},
        {"FixedCols", com::PropLet, [](F& f, Args& a) -> Variant { f.G().SetFixedCols(a.Value().ToLong()); return {}; }},
        {"BackColor", com::PropGet, [](F& f, Args&) -> Variant { return Variant(int(f.S().backColor)); }},
        {"BackColor", com::PropLet, [](F& f, Args& a) -> Variant {
             // SetColors takes the four colours together, so the three that stay are read from the
             // state and passed back in. Keep the order back, frame, fixed back, grid line: they
             // share one integer type, and the compiler would not notice a swap.
             auto& s = f.S();
             f.G().SetColors(a.Value().ToLong(), s.frameColor, s.fixedBackColor, s.gridLineColor);
             return {};
         }},
        {"FrameColor", com::PropGet, [](F& f, Args&) -> Variant { return Variant(int(f.S().frameColor)); }},
        {"FrameColor", com::PropLet, [](F& f, Args& a) -> Variant {
             auto& s = f.S();
             f.G().SetColors(s.backColor, a.Value().ToLong(), s.fixedBackColor, s.gridLineColor);
             return {};
         }},
        {"FixedBackColor", com::PropGet, [](F& f, Args&) -> Variant { return Variant(int(f.S().fixedBackColor)); }},
        {"FixedBackColor", com::PropLet, [](F& f, Args& a) -> Variant {
             auto& s = f.S();
             f.G().SetColors(s.backColor, s.frameColor, a.Value().ToLong(), s.gridLineColor);
             return {};
         }},
        {"GridLineColor", com::PropGet, [](F& f, Args&) -> Variant { return Variant(int(f.S().gridLineColor)); }},
        {"GridLineColor", com::PropLet, [](F& f, Args& a) -> Variant {
             auto& s = f.S();
             f.G().SetColors(s.backColor, s.frameColor, s.fixedBackColor, a.Value().ToLong());
             return {};
         }},
        {"GridLineWidth", com::PropGet, [](F& f, Args&) -> Variant { return Variant(f.S().gridLineWidth); }},
        {"GridLineWidth", com::PropLet, [](F& f, Args& a) -> Variant { f.G().SetGridLineWidth(a.Value().ToLong()); return {}; }},
        {"RowHeight", com::PropGet, [](F& f, Args&) -> Variant { return Variant(f.S().rowHeightTwips); }},
        {"RowHeight", com::PropLet, [](F& f, Args& a) -> Variant { f.G().SetRowHeightTwips(a.Value().ToLong()); return {}; }},
        {"Switch", com::PropGet, [](F& f, Args& a) -> Variant { return Variant(f.S().FaceSwitch(Arg(a, 0))); }},
        {"Switch", com::PropLet, [](F& f, Args& a) -> Variant { f.G().SetFaceSwitch(Arg(a, 0), a.Value().ToBool()); return {}; }},
        {"State", com::PropGet, [](F& f, Args&) -> Variant { return Variant(f.S().state); }},
        {"Refresh", com::Method, [](F& f, Args&) -> Variant { f.G().RefreshRows(); return {}; }},
        {"ForceRefresh", com::Method, [](F& f, Args&) -> Variant { f.G().ForceRefresh(); return {}; }},
        {"ResetColIndex", com::Method, [](F& f, Args&) -> Variant { f.G().ResetColIndex(); return {}; }},
    });
    return &m;
}

const com::Members* ColumnObject::GetMembers() const {
    using C = ColumnObject;
    static const com::Members m = com::MakeMembers<C>({
        {"Align", com::PropGet, [](C& c, Args&) -> Variant { return Variant(c.C().align); }},
        {"Align", com::PropLet, [](C& c, Args& a) -> Variant {
             const int v = a.Value().ToLong();
             // Tested before Change is called, so a refused value leaves the column as it was: 2
             // (centre) passes, 3 raises error 380.
             if (v < grid::kAlignLeft || v > grid::kAlignCenter) vb::Raise(380, "Gridmere", "Invalid property value");
             c.Change([v](grid::ColumnState& s) { s.align = v; });
             return {};
         }},
        {"BackColor", com::PropGet, [](C& c, Args&) -> Variant { return Variant(int(c.C().backColor)); }},
        {"BackColor", com::PropLet, [](C& c, Args& a) -> Variant {
             const int32_t v = a.Value().ToLong();
             c.Change([v](grid::ColumnState& s) { s.backColor = v; });
             return {};
         }},
        {"Width", com::PropGet, [](C& c, Args&) -> Variant { return Variant(c.C().widthTwips); }},
        {"Width", com::PropLet, [](C& c, Args& a) -> Variant {
             const int v = a.Value().ToLong();
             if (v < 0) vb::Raise(380, "Gridmere", "Invalid property value");
             c.Change([v](grid::ColumnState& s) { s.widthTwips = v; });
             return {};
         }},
        {"Switch", com::PropGet, [](C& c, Args& a) -> Variant { return Variant(c.C().switches.value(Arg(a, 0))); }},
        {"Switch", com::PropLet, [](C& c, Args& a) -> Variant {
             // Each flag is a key of its own and not a bit in a mask: Switch(48) = True does not
             // set 16 and 32. A flag that has not been set reads as False.
             const int flag = Arg(a, 0);
             const bool on = a.Value().ToBool();
             c.Change([flag, on](grid::ColumnState& s) { s.switches.insert(flag, on); });
             return {};
         }},
    });
    return &m;
}

const com::Members* RowObject::GetMembers() const {
    using R = RowObject;
    // The second argument of SetRowFlag picks the flag: false stands for HideBaseLine, true for
    // ForcePageBreak.
    static const com::Members m = com::MakeMembers<R>({
        {"HideBaseLine", com::PropGet, [](R& r, Args&) -> Variant { return Variant(r.S().Flags(r.row).hideBaseLine); }},
        {"HideBaseLine", com::PropLet, [](R& r, Args& a) -> Variant { r.G().SetRowFlag(r.row, false, a.Value().ToBool()); return {}; }},
        {"ForcePageBreak", com::PropGet, [](R& r, Args&) -> Variant { return Variant(r.S().Flags(r.row).forcePageBreak); }},
        {"ForcePageBreak", com::PropLet, [](R& r, Args& a) -> Variant { r.G().SetRowFlag(r.row, true, a.Value().ToBool()); return {}; }},
    });
    return &m;
}

const com::Members* CellObject::GetMembers() const {
    using C = CellObject;
    // As Text is the default member, a Cell used as a value gives its text. Reading it can run the
    // owner's code, because CellText asks for a row that has not been answered yet.
    static const com::Members m = com::MakeMembers<C>({
        {"Text", com::PropGet | com::Default, [](C& c, Args&) -> Variant { return V(c.G().CellText(c.row, c.col)); }},
        {"Text", com::PropLet, [](C& c, Args& a) -> Variant { c.G().SetCellText(c.row, c.col, Q(a.Value())); return {}; }},
    });
    return &m;
}

const com::Members* MergeObject::GetMembers() const {
    using M = MergeObject;
    static const com::Members m = com::MakeMembers<M>({
        {"MergeCell", com::Method, [](M& m, Args& a) -> Variant {
             // The order is row1, col1, row2, col2, and nothing is checked here. MergeCell(1, 2,
             // 1, 4) joins columns 2 to 4 of the first row.
             m.G().MergeCells(Arg(a, 0), Arg(a, 1), Arg(a, 2), Arg(a, 3));
             return {};
         }},
        {"UnMergeAll", com::Method, [](M& m, Args&) -> Variant { m.G().UnMergeAll(); return {}; }},
    });
    return &m;
}

const com::Members* SelectionObject::GetMembers() const {
    using S = SelectionObject;
    static const com::Members m = com::MakeMembers<S>({
        {"Row", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.S().currentRow); }},
        {"Row", com::PropLet, [](S& s, Args& a) -> Variant { s.G().SetCurrentRow(a.Value().ToLong()); return {}; }},
        {"Col", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.S().currentCol); }},
        {"Col", com::PropLet, [](S& s, Args& a) -> Variant { s.G().SetCurrentCol(a.Value().ToLong()); return {}; }},
        {"Rows", com::PropGet, [](S& s, Args&) -> Variant {
             // The numbers are copied into a new array, so a caller may clear or change the
             // selection while walking it. With nothing selected the array has no elements.
             std::vector<Variant> items;
             for (int r : s.S().selected) items.emplace_back(r);
             return Variant(vb::Array(std::move(items), 0));
         }},
        {"Count", com::PropGet, [](S& s, Args&) -> Variant { return Variant(int(s.S().selected.size())); }},
        {"Mode", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.S().selMode); }},
        {"Mode", com::PropLet, [](S& s, Args& a) -> Variant { s.G().SetSelectionMode(a.Value().ToLong()); return {}; }},
        {"BackColor", com::PropGet, [](S& s, Args&) -> Variant { return Variant(int(s.S().selBackColor)); }},
        {"BackColor", com::PropLet, [](S& s, Args& a) -> Variant {
             // One call sets both selection colours, so the other one is read from the state and
             // passed along unchanged.
             s.G().SetSelectionColors(a.Value().ToLong(), s.S().selForeColor);
             return {};
         }},
        {"ForeColor", com::PropGet, [](S& s, Args&) -> Variant { return Variant(int(s.S().selForeColor)); }},
        {"ForeColor", com::PropLet, [](S& s, Args& a) -> Variant {
             s.G().SetSelectionColors(s.S().selBackColor, a.Value().ToLong());
             return {};
         }},
        {"Switch", com::PropGet, [](S& s, Args& a) -> Variant { return Variant(s.S().selSwitches.value(Arg(a, 0))); }},
        {"Switch", com::PropLet, [](S& s, Args& a) -> Variant {
             s.G().SetSelectionSwitch(Arg(a, 0), a.Value().ToBool());
             return {};
         }},
        {"Clear", com::Method, [](S& s, Args&) -> Variant { s.G().ClearSelection(); return {}; }},
    });
    return &m;
}

namespace {

// The member objects that have one instance per grid, so that the grid's
// Face is always the same object.
template <class T>
Variant Part(Gridmere& g, size_t which) {
    // The slots are 0 for Face, 1 for Merge and 2 for Selection. Nothing compares the slot with T,
    // so one number used for two types would hand out the wrong kind of object.
    auto& slot = g.State().parts[which];
    // T's constructor must make a kept part, as those of the three types do, since the state that
    // owns it here belongs to the grid.
    if (!slot) slot = com::Ptr<grid::KeptPart>(new T(&g));
    return Variant(slot.get());
}

}  // namespace

const com::Members* Gridmere::GetMembers() const {
    using G = Gridmere;
    // Face, Merge and Selection come from Part and stay the same objects, while Col, Row and Cell
    // make a new one at each call. BaseMembers() brings in the members that controls share.
    static const com::Members m = com::MakeMembers<G>({
        {"Face", com::PropGet, [](G& g, Args&) -> Variant { return Part<FaceObject>(g, 0); }},
        {"Merge", com::PropGet, [](G& g, Args&) -> Variant { return Part<MergeObject>(g, 1); }},
        {"Selection", com::PropGet, [](G& g, Args&) -> Variant { return Part<SelectionObject>(g, 2); }},
        {"Col", com::PropGet, [](G& g, Args& a) -> Variant {
             const int c = Arg(a, 0);
             // Column 0, the row-header column, is allowed: with Cols = 5 the numbers 0 to 5 pass
             // and 6 raises the subscript error.
             if (c < 0 || c > g.State().cols) vb::Raise(vb::errSubscript);
             return Variant(new ColumnObject(&g, c));
         }},
        {"Row", com::PropGet, [](G& g, Args& a) -> Variant {
             const int r = Arg(a, 0);
             // There is no upper limit, so a row can be addressed before Rows is raised to include
             // it.
             if (r < 0) vb::Raise(vb::errSubscript);
             return Variant(new RowObject(&g, r));
         }},
        {"Cell", com::PropGet, [](G& g, Args& a) -> Variant {
             const int r = Arg(a, 0), c = Arg(a, 1);
             // Unlike Row, a cell must lie inside the grid: with Rows = 10 and Cols = 5, rows 1 to
             // 10 and columns 0 to 5 pass. Row 0 is refused, column 0 is not.
             if (r < 1 || r > g.State().rows || c < 0 || c > g.State().cols) vb::Raise(vb::errSubscript);
             return Variant(new CellObject(&g, r, c));
         }},
        {"Font", com::PropGet, [](G& g, Args&) -> Variant { return Variant(&g.Font()); }},
        {"Font", com::PropLet | com::PropSet, [](G& g, Args& a) -> Variant { grid::CopyFont(g.Font(), a.Value()); return {}; }},
        {"Printer", com::PropGet, [](G& g, Args&) -> Variant { return Variant(&g.Printer()); }},
        {"BackColor", com::PropGet, [](G& g, Args&) -> Variant { return Variant(int(g.ControlBackColor())); }},
        {"BackColor", com::PropLet, [](G& g, Args& a) -> Variant { g.SetControlBackColor(a.Value().ToLong()); return {}; }},
        {"Refresh", com::Method, [](G& g, Args&) -> Variant { g.Refresh(); return {}; }},
    }, BaseMembers());
    return &m;
}

}  // namespace ui
