#include "stock_data/publicbranch.h"

#include "platform/ado/ado.h"
#include "platform/ado/dataerrors.h"
#include "platform/com/factory.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace stockdata::modPublicBranch {

using com::Variant;

namespace {

constexpr std::string_view kPasswordItem = ";Password=";
constexpr std::string_view kAfterPassword = ";Data Source=";

}  // namespace

std::string& PosSavingConnStr() {
    thread_local std::string text;
    return text;
}

Variant ExecQuery(const std::string& sql) {
    Variant server(com::CreateObject("QELMCardManage.MCMaintain"));
    Variant text(sql);
    return com::Call(server, "ExecQuery", com::ByRef(text));
}

Variant GetFieldValue(const std::string& sql, const std::string& fieldName) {
    Variant rs = ExecQuery(sql);
    Variant value("");
    if (!com::Get(rs, "EOF").ToBool()) value = com::Get(com::Get(rs, "Fields", fieldName), "Value");
    com::Call(rs, "Close");
    return value;
}

void BuildPosSavingConnStr() {
    const std::string setting = GetFieldValue(kPosSavingSql, "FValue").Str();
    const vb::Array parts = vb::Split(setting, "/");
    PosSavingConnStr().clear();
    // server/database/user/password; parts after the fourth are ignored.
    const std::string server = parts[0].ToString();
    const std::string database = parts[1].ToString();
    const std::string user = parts[2].ToString();
    const std::string password = parts[3].ToString();
    PosSavingConnStr() = "Provider=SQLOLEDB.1;User ID=" + user + std::string(kPasswordItem) + password +
                         std::string(kAfterPassword) + server + ";Initial Catalog=" + database;
}

com::Ptr<ado::Connection> GetPosSavingConnection() {
    try {
        if (PosSavingConnStr().empty()) BuildPosSavingConnStr();
        auto cn = com::New<ado::Connection>();
        cn->SetConnectionString(PosSavingConnStr());
        cn->Open("", "", "");
        return cn;
    } catch (...) {
        return nullptr;
    }
}

std::string HidePassword(const std::string& text) { return ado::MaskPasswords(text); }

}  // namespace stockdata::modPublicBranch
