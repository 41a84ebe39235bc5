/*
 * Carries a report parameter from the client bridge to a report viewer. The property string,
 * connect string and product line sit in one process-wide State, which the caller must fill before
 * RunPlatformReport, since the helpers read it instead of taking arguments. RunPlatformReport
 * picks a bridge object, opens the SQL connection named in the property string, lets the bridge
 * build the report and passes the result to a viewer. Errors raised on the way are caught there
 * and reported.
 */
#include "bridges/modreportlyr.h"

#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "platform/win/process.h"
#include "platform/win/station.h"
#include "viewer/core/modreportpublic.h"

namespace bridge::modReportLyr {

using com::Variant;

namespace {

constexpr const char* kTitle = "Orvane提示";
// The platform's error reporter, created on first use and kept.
constexpr const char* kErrorReporter = "QELErrReport.Reporter";

// If creation fails, the stored Variant holds no object, so the next call tries again. The error
// goes to the caller.
Variant& ErrorReporter() {
    static Variant* reporter = new Variant();
    if (!reporter->IsObject() || reporter->IsNothing()) *reporter = Variant(com::CreateObject(kErrorReporter));
    return *reporter;
}

void Report(const vb::Error& e) {
    // ErrorReporter() is called inside TryRun, so a reporter that can't be created also ends in
    // the message box below.
    const vb::Error shown = vb::TryRun([&] {
        com::Call(ErrorReporter(), "ShowError", e.Number(), e.Source(), e.Description());
    });
    // Without the reporter the error is still not lost.
    if (shown.Number() != 0) ui::MessageHelper::ShowError(e, kTitle);
}

bool HasItem(std::string_view props, std::string_view key) {
    const std::string upper = vb::UCase(std::string(props)), k = vb::UCase(std::string(key)) + "=";
    // A match counts only at the start or right after ";", so "XAppID=5" does not pass for
    // "AppID". The search then moves on to later matches.
    for (size_t at = upper.find(k); at != std::string::npos; at = upper.find(k, at + 1))
        if (at == 0 || upper[at - 1] == ';') return true;
    return false;
}

}  // namespace

State& Module() {
    static State* state = new State();
    return *state;
}

int32_t GetProductLine() {
    const std::string& s = Module().propsString;
    // Positions as the original counted them: an absent item still starts at 10.
    const size_t found = s.find("ProductID=");
    // With "ProductID=R7R008R001;" the item is found at 0, the value runs from 10 up to the ";" at
    // 20, and the result is 2.
    const size_t start = found == std::string::npos ? 9 : found + 10;
    if (start > 32766) return -1;
    const size_t end = s.find(';', start);
    if (end == std::string::npos) return -1;
    const std::string id = s.substr(start, end - start);
    if (id == "R7R002R001") return 0;
    if (id >= "R7R005R001" && id <= "R7R005R005") return 1;
    if (id == "R7R008R001") return 2;
    return -1;
}

std::string GetPropValue(std::string_view text, std::string_view key) {
    const std::string upper = vb::UCase(std::string(text));
    const size_t p = upper.find(vb::UCase(std::string(key)) + "=");
    if (p == std::string::npos) return {};
    // The position comes from the upper-cased copy but is applied to the original text, so the
    // value keeps its case.
    size_t i = p + key.size() + 1;
    while (i < text.size() && text[i] == ' ') ++i;
    // Braces let a value contain "&" or ";": "{a;b&c}" gives "a;b&c". Without a closing brace the
    // rest of the text is taken.
    if (i < text.size() && text[i] == '{') {
        const size_t end = text.find('}', i + 1);
        return std::string(text.substr(i + 1, end == std::string::npos ? std::string_view::npos : end - i - 1));
    }
    const size_t end = text.find('&', i);
    return std::string(text.substr(i, end == std::string::npos ? std::string_view::npos : end - i));
}

std::string SplitItem(std::string_view text, std::string_view separator, int16_t index) {
    return viewer::modReportPublic::SplitItem(text, separator, index);
}

std::string CallPropsString(const trellis::Dictionary& dctPara, std::string_view reportKey) {
    std::string props = dctPara.GetValue("PropsString", "").ToString();
    // The console's rows carry no property string of their own: the login's
    // serves, from the call or from the process's shared properties.
    if (props.empty()) props = dctPara.GetValue("ConnectString", "").ToString();
    // A failure here is dropped on purpose of the lookup being a last resort: props stays empty,
    // no AppID is added, and GetProductLine later yields -1.
    if (props.empty()) {
        vb::TryRun([&] {
            Variant mgr(com::CreateObject("QELPropsMgr.ShareProps"));
            props = com::Call(mgr, "GetProperty", Variant::Long(int32_t(win::GetCurrentProcessId())), "PropsString")
                        .ToString();
        });
    }
    // "A=1" with key "42" becomes "A=1;AppID=42;". The separator is added first so the new item
    // starts on its own, where HasItem can find it.
    if (!props.empty() && !HasItem(props, "AppID")) {
        if (props.back() != ';') props += ';';
        props += "AppID=" + std::string(reportKey) + ";";
    }
    return props;
}

com::Ptr<ado::Connection> OpenSqlConnection() {
    auto cn = com::New<ado::Connection>();
    // Stored before Open, so after a failed Open the module still holds this unopened connection,
    // while the error passes to the caller.
    Module().sqlConnection = cn;
    cn->SetCursorLocation(ado::adUseClient);
    const std::string& s = Module().propsString;
    // "ConnectString={X};B=2" is cut at "}" to "ConnectString={X", then at "{" to "X".
    const std::string text = SplitItem(SplitItem(s, "}", 0), "{", 1);
    cn->Open(text);
    return cn;
}

std::string JetConnectString(const std::string& path) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
}

com::Ptr<ado::Connection> OpenLocalMdb(const std::string& path) {
    com::Ptr<ado::Connection> cn;
    const vb::Error e = vb::TryRun([&] {
        auto c = com::New<ado::Connection>();
        c->SetCursorLocation(ado::adUseClient);
        c->Open(JetConnectString(path));
        // Assigned only once Open has succeeded, so a failure leaves the result null.
        cn = c;
    });
    if (e.Number() != 0) ui::MsgBox(e.Description(), ui::vbOKOnly);
    return cn;
}

std::string SystemDirectory() { return vb::Trim(win::SystemDir()); }

// The result ends in a backslash, so callers append directly. On failure a message is shown and
// the string is empty.
std::string GetComFolder() {
    std::string folder;
    const vb::Error e = vb::TryRun([&] { folder = SystemDirectory() + "\\" + "TEVCOM" + "\\"; });
    if (e.Number() != 0)
        ui::MsgBox("位于：TEV_GetAppType\r\n明细：" + e.Description(), ui::vbInformation, "错误");
    return folder;
}

void RunPlatformReport(const std::string& param) {
    Variant bridge, viewer;
    // Each return inside the lambda ends only the lambda; control still reaches the error check at
    // the end.
    const vb::Error e = vb::TryRun([&] {
        const std::string part0 = SplitItem(param, "/", 0), part1 = SplitItem(param, "/", 1);
        if (vb::UCase(part0) == "RPT") {
            // The older road: a local report database in the common folder.
            const std::string part2 = SplitItem(param, "/", 2);
            const std::string path = GetComFolder() + "TEVLYR\\" + part1 + "\\TEVLYRReport.mdb";
            bridge = Variant(com::CreateObject("TEVReportLYR.rpt"));
            com::Ptr<ado::Connection> sql = OpenSqlConnection();
            com::Ptr<ado::Connection> local = OpenLocalMdb(path);
            // A local database that failed to open does not stop the run: the bridge gets Nothing
            // in its place.
            com::Call(bridge, "GetRptByID", part2, Variant(sql), local ? Variant(local) : Variant::Nothing());
            if (com::Get(bridge, "OK").ToBool()) {
                viewer = Variant(com::CreateObject("TEVClientReport.Application"));
                com::Call(viewer, "ShowReport", Module().connectString, com::Get(bridge, "Report"));
            }
            return;
        }
        // A plug-in parameter runs nothing.
        if (vb::LCase(part1.substr(0, std::min<size_t>(4, part1.size()))) == "plug") return;
        // Here the first item is itself the ProgID to create, so "X.Rpt/100" creates "X.Rpt" and
        // asks it for report "100".
        bridge = Variant(com::CreateObject(part0));
        // The product line travels as a 16-bit Integer by reference, so it needs a named Variant
        // that outlives the call.
        Variant line = Variant::Integer(int16_t(Module().productLine));
        com::Call(bridge, "GetRptByID", part1, Variant(OpenSqlConnection()), Variant::Nothing(), com::ByRef(line));
        // Without OK the run ends quietly, before a viewer is created or Report is read.
        if (!com::Get(bridge, "OK").ToBool()) return;
        viewer = Variant(com::CreateObject("VOSKClientReport.Application"));
        com::Let(viewer, "PropsString", Module().propsString);
        // A local copy goes by reference, so anything the viewer writes to it leaves the module's
        // string unchanged.
        Variant props = Module().propsString;
        com::Call(viewer, "ShowReport", com::ByRef(props), com::Get(bridge, "Report"));
    });
    if (e.Number() != 0 || !e.Description().empty()) Report(e);
}

}  // namespace bridge::modReportLyr
