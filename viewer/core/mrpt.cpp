/*
 * Connects the viewer to its databases, its edition's COM objects and its stored report settings.
 * Most calls run inside vb::TryRun, so a failure comes back as a default, a null or an empty
 * string instead of an error; UserName, UserID and ReadReportProfile do raise. A report profile is
 * read by GetReportProfile, which takes the user id from the property string and calls
 * ReadReportProfile, which opens its own connection through GetConnection. UserName and UserID
 * depend on MParse::ParseProps having run.
 */
#include "viewer/core/mrpt.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "viewer/core/modpubfun.h"
#include "viewer/core/modreportpublic.h"
#include "viewer/core/mparse.h"
#include "viewer/core/viewerstate.h"

namespace viewer::MRpt {

namespace {

constexpr const char* kPlanStore = "TEVMCaculateRpt.Profile";

com::Variant g_glData, g_glView;

std::string LocalPath(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// A read-only file gets its write permission back.
void MakeWritable(const std::string& file) {
    struct stat st{};
    // If the file cannot be examined, nothing is changed; the result of chmod is not checked, so a
    // failure shows up only when the file is opened.
    if (::stat(file.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) ::chmod(file.c_str(), st.st_mode | S_IWUSR);
}

// The slot is filled on first use and returned from then on, even if the edition changes, until
// ReleaseObjects empties it. An unknown edition gives Nothing and leaves the slot alone, so a
// later call tries again.
com::Variant Cached(com::Variant& slot, std::string_view cls) {
    if (slot.IsObject() && !slot.IsNothing()) return slot;
    const std::string progid = EditionProgID(EditionIndex(), cls);
    if (progid.empty()) return com::Variant::Nothing();
    slot = com::Variant(com::CreateObject(progid));
    return slot;
}

}  // namespace

// Edition is an index into the prefixes: 1 with "GLData" gives "PAZJOCGLView.GLData". Outside 0 to
// 2 the result is empty, which Cached takes to mean that there is no object.
std::string EditionProgID(int16_t edition, std::string_view cls) {
    static const char* const prefixes[] = {"TEVJOCGLView.", "PAZJOCGLView.", "QELJOCGLView."};
    if (edition < 0 || edition > 2) return {};
    return prefixes[edition] + std::string(cls);
}

// A given path is used as it is. Without one, the viewer folder is searched first and then its
// erpSystem subfolder, and the first file found wins; if neither exists, the result is empty and
// no message is shown.
std::string GetLocalConnectString(const std::optional<std::string>& path) {
    std::string file;
    if (path) {
        file = *path;
    } else {
        const std::string folder = ModPubFun::AddBackslash(ViewerFolder());
        for (const char* name : {"ErpSwitch.sss", "erpSystem\\ErpSwitch.sss"}) {
            if (std::filesystem::exists(LocalPath(folder + name))) {
                file = folder + name;
                break;
            }
        }
        if (file.empty()) return {};
    }
    MakeWritable(LocalPath(file));
    return OpenJetConnectString(file);
}

// The providers are tried in order, and the first that opens the source decides the result. The
// text is read back from the open connection, so it is the provider's form of the string and not
// the one built here. The message box appears only after both have failed.
std::string OpenJetConnectString(const std::string& source) {
    for (const char* provider : {"PROVIDER=Microsoft.Jet.OLEDB.3.51;Data Source=", "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source="}) {
        std::string text;
        const vb::Error e = vb::TryRun([&] {
            auto cn = com::New<ado::Connection>();
            cn->Open(provider + source + ";");
            text = cn->ConnectionString();
            cn->Close();
        });
        if (e.Number() == 0 && e.Description().empty()) return text;
    }
    ui::MsgBox(MParse::GetLocalText("由于你的ODBC有误，系统不能与文件:'" + source + "'建立连接。"), ui::vbInformation,
               MParse::GetLocalText("程序提示"));
    return {};
}

com::Variant GetPlanValue(const com::Variant& set, const std::string& key, const com::Variant& def) {
    com::Variant value;
    const vb::Error e = vb::TryRun([&] {
        auto rs = com::QueryInterface<ado::Recordset>(set);
        if (!rs) vb::Raise(vb::errObjectVariableNotSet);
        // The key is quoted, so a key with an apostrophe still names itself.
        rs->SetFilter(com::Variant("FKey=" + ado::Quote(key)));
        value = rs->Value("FValue");
    });
    // Both number and description must be empty, so an error that carries only a text also yields
    // the default.
    return e.Number() == 0 && e.Description().empty() ? value : def;
}

com::Variant GetChartPlan(int32_t RptID, int32_t TypeID, const std::string& plan) {
    com::Variant result = com::Variant::Nothing();
    vb::TryRun([&] {
        com::Variant store = com::Variant(com::CreateObject(kPlanStore));
        // The arguments go by reference, so they need named variants that outlive the call;
        // changes the store makes to them are dropped.
        com::Variant props = PropsStr(), id = RptID, type = TypeID, name = plan;
        result = com::Call(store, "GetChartPlan", com::ByRef(props), com::ByRef(id), com::ByRef(type), com::ByRef(name));
    });
    return result;
}

void DelChartPlan(int32_t RptID, int32_t TypeID, const std::string& plan) {
    // Errors are swallowed, so the caller does not learn whether the plan was deleted.
    vb::TryRun([&] {
        com::Variant store = com::Variant(com::CreateObject(kPlanStore));
        com::Call(store, "DelChartPlan", PropsStr(), RptID, TypeID, plan);
    });
}

com::Variant GLData() { return Cached(g_glData, "GLData"); }
com::Variant GLView() { return Cached(g_glView, "GLView"); }

void ReleaseObjects() {
    g_glData = com::Variant();
    g_glView = com::Variant();
}

std::string UserName() { return MParse::GetPropValue("UserName"); }
// Raises if the key was not parsed or if its value does not fit a 16-bit integer.
int16_t UserID() { return vb::CInt(com::Variant(MParse::GetPropValue("UserID"))); }

}  // namespace viewer::MRpt

namespace viewer::modDBFunc {

com::Ptr<ado::Connection> GetConnection() {
    const std::string text = modReportPublic::GetConnectPart(PropsStr(), 0);
    com::Ptr<ado::Connection> cn;
    const vb::Error e = vb::TryRun([&] {
        cn = com::New<ado::Connection>();
        cn->SetCursorLocation(ado::adUseClient);
        cn->SetConnectionString(text);
        cn->Open();
    });
    if (e.Number() == 0 && e.Description().empty()) return cn;
    // The connection text may carry a password or a path: neither it nor
    // any of its values reaches the log.
    std::string description = e.Description();
    // The whole text is replaced before its parts, because after a part has changed the full
    // string would no longer match. The loop then takes each item between semicolons and replaces
    // what follows its first "=", or the whole item if it has none.
    if (!text.empty()) description = vb::Replace(description, text, "…");
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string part = text.substr(start, end - start);
        const size_t eq = part.find('=');
        const std::string value = vb::Trim(eq == std::string::npos ? part : part.substr(eq + 1));
        if (value.size() >= 3) description = vb::Replace(description, value, "…");
        start = end + 1;
    }
    LogError(description);
    return nullptr;
}

// A missing row gives an empty profile, while a failed connection raises an error.
std::string ReadReportProfile(int32_t FRptID, int32_t FUserID, const std::string& FSection) {
    auto cn = GetConnection();
    if (!cn) vb::Raise(vb::errObjectVariableNotSet, "VOSKClientReport", "无法连接账套数据库。");
    auto rs = ado::Query(*cn, " SELECT FProfile from ICReportFormat where FRptID=?  AND FUserID=?  and FSection=? ",
                         {FRptID, FUserID, FSection});
    std::string profile;
    if (rs->State() != 0 && !rs->Eof()) profile = rs->Value(0).Str();
    cn->Close();
    return profile;
}

// The first parameter is ignored. A user id that is not a number, a failed connection or a failed
// query all give an empty profile, the same as when none is stored.
std::string GetReportProfile(const std::string&, int32_t FRptID, const std::string& FSection) {
    std::string profile;
    vb::TryRun([&] {
        const int32_t user = vb::CLng(com::Variant(modReportPublic::GetConnectPart(PropsStr(), 2)));
        profile = ReadReportProfile(FRptID, user, FSection);
    });
    return profile;
}

}  // namespace viewer::modDBFunc

namespace viewer::modReportConst {

// The middle case compares strings character by character, so "R7R005R003" falls in the range and
// gives 1. Unknown or missing ids keep the initial -1.
int16_t GetProductType(const std::string& props) {
    int16_t type = -1;
    vb::TryRun([&] {
        const std::string id = modReportPublic::GetKeyValue(props, "ProductID");
        if (id == "R7R002R001") type = 0;
        else if (id >= "R7R005R001" && id <= "R7R005R005") type = 1;
        else if (id == "R7R008R001") type = 2;
    });
    return type;
}

}  // namespace viewer::modReportConst
