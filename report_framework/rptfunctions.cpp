/*
 * Holds the helpers that reports and filter forms share. Columns go into one shared current list:
 * SetColumns chooses it, AddColumn and AppendColumnRecord append to it, and a final SetColumns
 * with null lets it go. The account-set look-ups work late bound, through the system profile
 * object or through ExecuteSQL, and the combo helpers likewise reach any control by member name.
 */
#include "report_framework/rptfunctions.h"

#include <algorithm>
#include <array>

#include "platform/com/factory.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "report_framework/session.h"

namespace rpt {

using com::Args;
using com::Variant;

namespace {

// The current column list of the component (one report builds columns at a time).
VectorPtr& CurrentColumns() {
    // Allocated once and never deleted, so no destructor releases a column list during process
    // exit.
    static auto* list = new VectorPtr();
    return *list;
}

}  // namespace

void SetColumns(const VectorPtr& list) { CurrentColumns() = list; }

void AddColumn(const std::string& caption, const std::string& headSecond, const std::string& colType,
               const std::string& colName, bool visible, int16_t mask) {
    // A column outside the running edition is still appended, only flagged. With mask 3 and
    // AppType 4, 3 AND 4 is 0, not 4, so "FForceHide" is True.
    AppendColumnRecord(NewColumnRecord(caption, headSecond, colType, colName, visible, !EditionAdmits(mask)));
}

void AppendColumnRecord(const DictPtr& record) {
    VectorPtr& list = CurrentColumns();
    // A list made here stays current, so later calls add to it until SetColumns replaces it.
    if (!list) list = trellis::Vector::New();
    list->Add(Variant(record));
}

int32_t IsStartDateLimitedRpt(std::string_view rptID) {
    // The size has to match the entries: spare slots would be empty texts, and an empty id would
    // then match.
    static constexpr std::array<std::string_view, 49> kLimited = {
        "-1",    "101",   "105",   "106",   "111",   "114",   "127",   "128",   "135",   "137",
        "138",   "181",   "182",   "10211", "10212", "10219", "10220", "10229", "10230", "10301",
        "10302", "10307", "10308", "10309", "10311", "10312", "10313", "10314", "10325", "10331",
        "10332", "10401", "10402", "10411", "10412", "10413", "10414", "10415", "10422", "10423",
        "10501", "10507", "10508", "10521", "10522", "10523", "10524", "10530", "100303"};
    const std::string id = vb::Trim(rptID);
    // Compared as text, so " 101 " matches after trimming but "0101" does not.
    return std::find(kLimited.begin(), kLimited.end(), id) != kLimited.end() ? 1 : 0;
}

std::string GetPeriodStartDate() {
    Variant profile = SystemProfile();
    // Year and period are held in Variants because GLGetPeriodDate takes them by reference.
    Variant year = com::Call(profile, "GetSystemProfile", "IC", "StartYear", 0).ToLong();
    Variant period = com::Call(profile, "GetSystemProfile", "IC", "StartPeriod", 0).ToLong();
    Variant date = com::Call(profile, "GLGetPeriodDate", com::ByRef(year), com::ByRef(period));
    return Variant(date.ToDate()).ToString();
}

Variant ExecuteSQL(const std::string& sql) {
    try {
        Variant connection = com::Call(Variant(com::ObjectFactory()), "CreateObject",
                                       "QELMAppConnection.AppConnection", "");
        Variant rs = com::Call(connection, "Execute", PropsString(), sql);
        if (!rs.IsObject()) vb::Raise(vb::errObjectRequired);
        return rs;
    } catch (...) {
        const vb::Error e = vb::CaughtError();
        // Also covers the object check above; only the source is replaced, so callers can still
        // test the number.
        throw vb::Error(e.Number(), "QELMAppConnection.AppConnection:Execute", e.Description());
    }
}

int32_t GetMaxItemLevel(int32_t itemClass) {
    // max over no rows is Null, which isnull turns into 0, so a class without such items still
    // returns a row.
    Variant rs = ExecuteSQL("select isnull(max(FLevel),0) from t_Item where FDetail=0 and FItemClassID=" +
                            std::to_string(itemClass));
    if (rs.IsNothing() || com::Get(rs, "EOF").ToBool()) return 0;
    return com::Get(com::Get(rs, "Fields", 0), "Value").ToLong();
}

void FillCombo(const Variant& combo, std::span<const ComboRow> rows, int32_t def) {
    com::Call(combo, "Clear");
    // Stays Empty until a row matches, which lets index 0 count as a real match and keeps the
    // first of several.
    Variant chosen;
    for (const ComboRow& row : rows) {
        if (!EditionAdmits(row.mask)) continue;
        com::Call(combo, "AddItem", row.caption);
        // The index is asked for, not counted, because skipped rows shift it and a sorted combo
        // may insert anywhere.
        Variant index = com::Get(combo, "NewIndex");
        Args setData = Args::Of(index, row.itemData);
        com::Invoke(combo, "ItemData", com::PropLet, setData);
        if (chosen.IsEmpty() && row.itemData == def) chosen = index;
    }
    // With no rows admitted there is nothing to select, so ListIndex is left alone.
    if (com::Get(combo, "ListCount").ToLong() > 0) com::Let(combo, "ListIndex", chosen.IsEmpty() ? Variant(0) : chosen);
}

int16_t FindComboIndex(const Variant& combo, int32_t value) {
    if (!combo.IsObject() || combo.IsNothing()) return -1;
    const int32_t count = com::Get(combo, "ListCount").ToLong();
    for (int32_t i = 0; i < count; ++i)
        if (com::Get(combo, "ItemData", i).ToLong() == value) return int16_t(i);
    return -1;
}

}  // namespace rpt
