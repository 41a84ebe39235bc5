// The POS upload counter: before the daily retail closing, the till records
// that wait for upload and arrived since the last count are reported to the
// panel frame's usage recorder, and the last-count time moves on.
#include "console/page/consolelink.h"
#include "console/page/frmmainconsole.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"

namespace console {

namespace {

constexpr const char* kNoTime = "1900-01-01";

// The first column of the first row, or nullopt-like "no row" as absent.
struct Scalar {
    bool row = false;
    vb::Variant value;
};
Scalar Query(ado::Connection& cn, const std::string& sql) {
    Scalar s;
    com::Ptr<ado::Recordset> rs = cn.Execute(sql);
    if (rs && rs->State() != 0 && !rs->Eof()) {
        s.row = true;
        s.value = rs->Value(0);
    }
    return s;
}

// A count as text: Null counts as 0, no row leaves it empty.
std::string Count(ado::Connection& cn, const std::string& sql) {
    const Scalar s = Query(cn, sql);
    if (!s.row) return {};
    return s.value.IsNull() ? std::string("0") : s.value.ToString();
}

// A moment as the account set stores and compares it.
std::string TimeText(const vb::Variant& v) {
    return v.Type() == vb::vbDate ? vb::Format(v, "yyyy-mm-dd hh:nn:ss") : v.ToString();
}

}  // namespace

void frmMainConsole::WriteMGLog() {
    // Nothing of the count may stop the daily closing: any failure ends the
    // count without a message.
    vb::TryRun([this] {
        const com::Ptr<ado::Connection> session = page::CurrentSession().connection;
        if (!session) vb::Raise(vb::errObjectVariableNotSet, "WriteMGLog");
        ado::Connection& cn = *session;

        const Scalar stored = Query(cn, "select FValue from t_Systemprofile where FCategory='IC' and FKey='LastSendTime'");
        std::string last = stored.row ? stored.value.Str() : std::string();
        if (last.empty()) last = kNoTime;

        const Scalar latest = Query(cn, "Select max(FOperDate) from t_POS_Paylist where fremoteflag='0' ");
        const std::string end = latest.row && !latest.value.IsNull() ? TimeText(latest.value) : std::string(kNoTime);

        const std::string window = " and FOperDate>" + ado::Quote(last) + " and FOperDate<=" + ado::Quote(end);
        auto report = [this](const char* code, const std::string& count) {
            if (vb::Val(std::string_view(count)) <= 0) return;
            ui::frame::UsageRecorder* recorder = dfConsole->GetUsageRecorder();
            if (!recorder) vb::Raise(vb::errObjectVariableNotSet, "WriteMGLog", "没有使用记录器");
            recorder->RecordUsage(code, count);
        };
        report("R7R008R001S008S001S005",
               Count(cn, "Select count(distinct(fflowNo)) from t_POS_Paylist where fremoteflag='0'" + window));
        report("R7R008R001S008S001S006",
               Count(cn, "select count(FitemID) from t_POS_Salelist where fremoteflag='0'" + window));
        report("R7R008R001S008S001S004", Count(cn, "select count(1) from t_Pos_RegPos where isdelete='0' "));

        if (stored.row) {
            cn.Execute("Update t_Systemprofile set FValue=" + ado::Quote(end) +
                       " where FCategory='IC' and FKey='LastSendTime'");
        } else {
            // Without the row every count would start from the beginning
            // again: the first count makes it, and later ones go on from it.
            cn.Execute("Insert Into t_Systemprofile (FCategory,FKey,FValue,FReadonly,FDescription) Values ('IC','LastSendTime'," +
                       ado::Quote(end) + ",0,N'上次上传计数时间')");
        }
    });
}

}  // namespace console
