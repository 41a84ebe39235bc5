#pragma once
// The engine core that both report classes (rptX and FuncReport) are built
// on: the members a report object serves to the report window, the reading
// of the definition tables, SQL assembly and its test run, the rows with
// their total row, the properties and the columns, and the calls of the
// condition dialog and the report plug-ins. The classes differ only in how
// they drive these steps.
#include <string>

#include "platform/com/object.h"

namespace eng {

using com::Args;
using com::Variant;

class ReportCore : public com::Object {
public:
    ReportCore();
    ~ReportCore() override;

    // The report object's read members.
    Variant Title = Variant::Nothing();
    int32_t RptID = 0;
    std::string RptKey;
    Variant Header = Variant::Nothing();
    Variant Property = Variant::Nothing();
    Variant rs = Variant::Nothing();
    Variant VectRs = Variant::Nothing();
    Variant Result = Variant::Nothing();

    // The steps, public for the tests of the engine.
    static bool ClassExists(const std::string& progid);
    bool ExecuteSQL(const std::string& sql);
    // unfilled: receives the first placeholder that no condition filled.
    std::string BuildSqlWithConditions(const Variant& cond, const std::string& key, std::string* unfilled = nullptr);
    // The condition SQL, built and tested: false after a message when a
    // placeholder stays unfilled or the database refuses the text.
    bool TestConditionSql(const Variant& cond, const std::string& key, std::string& sql);
    // reported: a problem of the keyword values was shown already.
    std::string BuildSqlWithKeywords(const std::string& key, bool* reported = nullptr);
    Variant BuildResult(const Variant& records, const std::string& key);
    Variant LoadSumColumns(const std::string& key);
    bool LoadProperties();
    bool LoadHeader();
    void AddHeaderItem(const std::string& caption, const std::string& second, const std::string& type,
                       const std::string& name, int16_t visible);

    // The list row's settings.
    int16_t m_FDefaultFilter = 0;
    std::string m_FFilterPlugName;
    std::string m_FRepPluginSvr;
    std::string m_FRepSub;
    int16_t m_FMulti = 0;
    Variant m_PluginHeader = Variant::Nothing();
    Variant m_ReturnSerial;
    Variant m_Keywords = Variant::Nothing();

protected:
    // The report's T_RepList row: false (after "报表不存在!") when there is
    // none. id receives the row's id column.
    bool ReadListRow(const std::string& key, int32_t* id = nullptr);
    // The report plug-in (road "0") and the filter plug-in (FDefaultFilter 1)
    // must be named and creatable.
    bool CheckPlugins();
    // The filter plug-in's dialog with copies of both connections, which
    // come back as the engine's; the plug-in's Sure.
    static bool ShowFilterPlugin(const Variant& plugin);
    // GetRptVect with the conditions, the data connection and the plug-in
    // columns, or, when that form raises, without the columns.
    Variant GetRptVect(const Variant& plugin, Variant& cond);
    // The condition dialog: true with its conditions and title lines when
    // the user accepted.
    struct Conditions {
        bool ok = false;
        Variant cond;
        Variant title;
    };
    static Conditions RunConditionDialog(const std::string& key);
    // The keywords (KeywordRecords) of the query that occur in the report's
    // SQL text.
    Variant KeywordRecords(const std::string& keywordQuery, const std::string& key);
    // Records a failed step's message in Result ("OK" False) after showing it.
    void FailStep(const std::string& message);
    // Whether Property gets "RptType" (rptX) or not (FuncReport).
    bool m_WithRptType = true;

    // The member table of the report object's read members.
    static const com::Members* ReadMembers();
};

// A new object of a ProgID, as a value.
Variant CreateByProgID(const std::string& progid);

}  // namespace eng
