#include "report_engine/modglobal.h"

#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/strings.h"

namespace eng {

namespace {

struct State {
    Variant sqlConn = Variant::Nothing();
    Variant locConn = Variant::Nothing();
    int32_t repType = -1;
};

State& St() {
    static State s;
    return s;
}

Variant OpenOn(const Variant& conn, const std::string& sql, int cursorType, int lockType) {
    com::Ptr<com::Object> rs = com::CreateObject("ADODB.Recordset");
    Variant v(static_cast<com::Object*>(rs.get()));
    com::Call(v, "Open", sql, conn, cursorType, lockType, -1);
    return v;
}

}  // namespace

Variant& SqlConn() { return St().sqlConn; }
Variant& LocDBConn() { return St().locConn; }
int32_t& FRepType() { return St().repType; }

bool NoObject(const Variant& v) { return !v.IsObject() || v.IsNothing(); }

Variant NullToValue(const Variant& v, const Variant& def) { return v.IsNull() ? def : v; }

std::string SplitItem(std::string_view text, std::string_view sep, int index) {
    if (index < 0) vb::Raise(vb::errSubscript);
    if (text.empty()) return {};
    size_t start = 0;
    for (int i = 0;; ++i) {
        const size_t at = sep.empty() ? std::string_view::npos : text.find(sep, start);
        if (i == index) return std::string(text.substr(start, at == std::string_view::npos ? text.npos : at - start));
        if (at == std::string_view::npos) return {};
        start = at + sep.size();
    }
}

std::string Quote(std::string_view text) { return ado::Quote(text); }

void ShowMsg(const std::string& text) { ui::MsgBox(text, ui::vbInformation, "Orvane提示"); }

std::string ErrorMessage(const vb::Error& e) {
    return "错误编号:" + std::to_string(e.Number()) + ",错误描述:" + e.Description();
}

Variant OpenRecordset(const std::string& sql) { return OpenOn(LocDBConn(), sql, -1, -1); }

Variant OpenDataRecordset(const std::string& sql) { return OpenOn(SqlConn(), sql, 2, 2); }

bool AtEof(const Variant& rs) { return com::Get(rs, "EOF").ToBool(); }

Variant FieldValue(const Variant& rs, const Variant& field) {
    return com::Get(com::Get(rs, "Fields", field), "Value");
}

std::string GetFirstValue(const std::string& sql, const Variant& conn) {
    try {
        Variant rs = OpenOn(conn, sql, -1, -1);
        if (AtEof(rs)) return {};
        return FieldValue(rs, 0).Str();
    } catch (...) {
        ui::MsgBox(vb::CaughtError().Description());
        return {};
    }
}

Variant RecordToDict(const Variant& rs) {
    if (AtEof(rs)) return Variant::Nothing();
    auto d = trellis::Dictionary::New();
    Variant fields = com::Get(rs, "Fields");
    const int n = com::Get(fields, "Count").ToLong();
    for (int i = 0; i < n; ++i) {
        Variant f = com::Get(fields, "Item", i);
        d->Set(com::Get(f, "Name").Str(), vb::Trim(com::Get(f, "Value").Str()));
    }
    return d;
}

void EnsureColumn(const Variant& conn, const std::string& table, const std::string& column) {
    try {
        Variant rs = com::Call(conn, "Execute", "select * from " + table + " where  1=1");
        Variant fields = com::Get(rs, "Fields");
        const int n = com::Get(fields, "Count").ToLong();
        for (int i = 0; i < n; ++i)
            if (vb::LCase(com::Get(com::Get(fields, "Item", i), "Name").Str()) == vb::LCase(column)) return;
        com::Call(conn, "Execute", "alter table " + table + " add  " + column + " Varchar(200) null");
    } catch (...) {
        ShowMsg(vb::CaughtError().Description());
    }
}

std::string LookUpItem(const std::string& key) {
    try {
        com::Ptr<com::Object> look = com::CreateObject("VOSKSelect.clsItemLook");
        Variant obj(static_cast<com::Object*>(look.get()));
        Variant k(key), loc = LocDBConn(), data = SqlConn();
        com::Args args;
        args.AddRef(k);
        args.AddRef(loc);
        args.AddRef(data);
        com::Invoke(obj, "ShowForm", com::Method, args);
        // A look-up that hands back no connection leaves the engine's in place.
        if (!NoObject(loc)) LocDBConn() = loc;
        if (!NoObject(data)) SqlConn() = data;
        return com::Get(obj, "ReturnValue").Str();
    } catch (...) {
        ShowMsg(ErrorMessage(vb::CaughtError()));
        return {};
    }
}

std::string ReportSqlText(const std::string& key, bool* found) {
    Variant rs = OpenRecordset("Select FRepKey,FRepSql From T_RepSql Where FRepKey=" + Quote(key) + " Order By FIndex");
    std::string text;
    bool any = false;
    while (!AtEof(rs)) {
        any = true;
        text += FieldValue(rs, "FRepSql").Str();
        com::Call(rs, "MoveNext");
    }
    if (found) *found = any;
    return text;
}

}  // namespace eng
