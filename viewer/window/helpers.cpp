// The report window's readers of the property string and of the report
// registry: the session's account-set connection, the collection of the
// property string's items and a custom report's registry rows.
#include "platform/ado/ado.h"
#include "platform/ado/constants.h"
#include "platform/ado/sqlsafe.h"
#include "platform/vb/strings.h"
#include "viewer/window/frmreportdata.h"
#include "viewer/window/window_detail.h"

namespace viewer {

using com::Variant;
using namespace viewer::window;

void ConnectItems::Add(const std::string& key, const std::string& value) {
    const std::string folded = vb::LCase(key);
    if (items_.count(folded)) vb::Raise(457, "frmReportData", "此键已与该集合的一个元素相关联");
    items_.emplace(folded, value);
}

const std::string& ConnectItems::Item(std::string_view key) const {
    auto it = items_.find(vb::LCase(key));
    if (it == items_.end()) vb::Raise(vb::errInvalidProcedureCall);
    return it->second;
}

bool ConnectItems::Exists(std::string_view key) const { return items_.count(vb::LCase(key)) > 0; }

com::Ptr<ado::Connection> frmReportData::OpenSessionConnection() {
    auto cn = com::New<ado::Connection>();
    cn->SetCursorLocation(ado::adUseClient);
    cn->SetConnectionString(ConnectPart0(PropsStr()));
    cn->Open("", "", "");
    return cn;
}

bool frmReportData::ParseConnectProps(std::string text) {
    mColConnect = ConnectItems();
    for (;;) {
        std::string key;
        const auto eq = text.find('=');
        if (eq == std::string::npos) {
            key = vb::Trim(text);
            text.clear();
        } else {
            key = vb::Trim(text.substr(0, eq));
            text = text.substr(eq + 1);
        }
        std::string value;
        text = vb::Trim(text);
        if (!text.empty() && text[0] == '{') {
            const auto close = text.find('}', 1);
            value = vb::Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            const auto semi = close == std::string::npos ? std::string::npos : text.find(';', close);
            text = semi == std::string::npos ? std::string() : text.substr(semi + 1);
        } else {
            const auto semi = text.find(';');
            value = vb::Trim(text.substr(0, semi));
            text = semi == std::string::npos ? std::string() : text.substr(semi + 1);
        }
        if (key.empty()) break;
        mColConnect.Add(key, value);
    }
    return true;
}

}  // namespace viewer
