/*
 * Creates the tables that hold report definitions, working from one static list of columns, and
 * marks the account set with a row in t_SystemProfile. InitReport walks the list, asks
 * modBasic::TableExists for each table and runs the text from Statement for those that are absent;
 * the mark is written after them. CreateStatement returns the same text for a single table without
 * using a connection, so a change to the list reaches both. IsUsingLYRReport looks for the mark
 * and nothing else.
 */
#include "report_import/clsinitreport.h"

#include <vector>

#include "platform/ado/ado.h"
#include "report_import/modbasic.h"

namespace report_import {

namespace {

struct Column {
    const char* name;
    const char* type;
    int size;   // 0: no size
    bool text;  // text types carry the collation
};

// One table as data. The order of columns is the order in the created table, and the [id] identity
// column is not listed because Statement puts it in front of them.
struct TableDef {
    const char* name;
    std::vector<Column> columns;
    const char* keyIndent;   // blanks before CONSTRAINT
    // Set for T_RepSql alone, whose FRepSql is ntext: SQL Server refuses TEXTIMAGE_ON for a table
    // that has no large-value column.
    bool textImage;
};

const std::vector<TableDef>& Tables() {
    // Built on the first call and kept for the rest of the run, so references into the list stay
    // valid for callers.
    static const std::vector<TableDef> t = {
        {"T_RepList",
         {{"Findex", "int", 0, false},           {"FRepKey", "nvarchar", 255, true},
          {"FRepName", "nvarchar", 255, true},   {"FRepDesc", "nvarchar", 255, true},
          {"FRepCategory", "nvarchar", 50, true}, {"FRepFormWid", "int", 0, false},
          {"FRepFormHei", "int", 0, false},       {"FRepType", "nvarchar", 50, true},
          {"FRepPluginSvr", "nvarchar", 255, true}, {"FRepPluginSvr1", "nvarchar", 255, true},
          {"FRepSub", "nvarchar", 50, true},      {"FDefaultFilter", "tinyint", 0, false},
          {"FFilterPlugName", "nvarchar", 50, true}, {"FMulti", "tinyint", 0, false},
          {"FTxparm", "nvarchar", 1, true},       {"FIsFree", "tinyint", 0, false}},
         "    ", false},
        {"T_RepFilter",
         {{"FRepKey", "nvarchar", 255, true},     {"FCaption", "nvarchar", 50, true},
          {"FMarkNameFrom", "nvarchar", 255, true}, {"FFilterFrom", "nvarchar", 200, true},
          {"FTo", "nvarchar", 255, true},         {"FMarkNameTo", "nvarchar", 50, true},
          {"FFilterTo", "nvarchar", 50, true},    {"FCtrlType", "nvarchar", 255, true},
          {"FCtrlSel", "nvarchar", 255, true},    {"FIndex", "int", 0, false},
          {"FIsHidden", "int", 0, false},         {"FGroupStr", "nvarchar", 200, true}},
         "   ", false},
        {"T_RepHeadCaption",
         {{"FIndex", "int", 0, false},            {"FRepKey", "nvarchar", 50, true},
          {"FRepColName", "nvarchar", 255, true}, {"FRepColCaption", "nvarchar", 255, true},
          {"FRepColType", "int", 0, false},       {"FRepColSecond", "nvarchar", 255, true},
          {"FRepColVisible", "int", 0, false},    {"FSumCol", "tinyint", 0, false},
          {"FRepSerial", "nvarchar", 50, true}},
         "    ", false},
        {"T_RepSql",
         {{"FRepKey", "nvarchar", 255, true}, {"FIndex", "int", 0, false}, {"FRepSql", "ntext", 0, true}},
         "    ", true},
        {"T_Select",
         {{"FSelSvr", "nvarchar", 50, true},      {"FSelName", "nvarchar", 50, true},
          {"FSelSql", "nvarchar", 200, true},     {"FSelCaption", "nvarchar", 80, true},
          {"FSelWidth", "nvarchar", 50, true},    {"FSelID", "nvarchar", 50, true},
          {"FSelCodeName", "nvarchar", 50, true}, {"FSelDescName", "nvarchar", 20, true},
          {"FSelSvrName", "nvarchar", 50, true},  {"FSelBaseNumber", "nvarchar", 50, true},
          {"FSelMaintainSvr", "nvarchar", 50, true}, {"FFormHeight", "int", 0, false},
          {"FFormWidth", "int", 0, false}},
         "    ", false},
    };
    return t;
}

// Gives CREATE TABLE and the ALTER TABLE for the primary key as one text, run in a single call.
// The FRepKey column of T_RepSql, for example, becomes "[FRepKey] [nvarchar] (255) COLLATE
// Chinese_PRC_CI_AS NULL ,".
std::string Statement(const TableDef& t) {
    const std::string n = t.name;
    std::string s = "CREATE TABLE [dbo].[" + n + "] (" + kCrLf;
    s += std::string("    [id] [int] IDENTITY (1, 1) NOT NULL ,") + kCrLf;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const Column& c = t.columns[i];
        s += std::string("    [") + c.name + "] [" + c.type + "]";
        // int, tinyint and ntext have size 0 here because SQL Server accepts no length for them.
        if (c.size) s += " (" + std::to_string(c.size) + ")";
        if (c.text) s += " COLLATE Chinese_PRC_CI_AS";
        s += " NULL";
        // The comma stands between columns only; one after the last column would break the
        // statement at the closing bracket.
        if (i + 1 < t.columns.size()) s += " ,";
        s += kCrLf;
    }
    s += std::string(t.textImage ? ") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]" : ") ON [PRIMARY]") + kCrLf;
    s += "ALTER TABLE [dbo].[" + n + "] WITH NOCHECK ADD" + kCrLf;
    s += std::string(t.keyIndent) + "CONSTRAINT [PK_" + n + "] PRIMARY KEY  CLUSTERED" + kCrLf;
    s += std::string("    (") + kCrLf + "        [ID]" + kCrLf + "    )  ON [PRIMARY]" + kCrLf;
    return s;
}

}  // namespace

// The name is compared exactly, case included. An unknown table gives an empty text, which the
// caller has to test for before running it.
std::string ClsInitReport::CreateStatement(const std::string& table) {
    for (const TableDef& t : Tables())
        if (table == t.name) return Statement(t);
    return "";
}

// Meant for an account set where IsUsingLYRReport is false, as the insert does not look for a flag
// row that is already there.
void ClsInitReport::InitReport() {
    // An account set without the flag row may still hold reports (the row
    // was lost or never written): only missing tables are created.
    for (const TableDef& t : Tables())
        if (!modBasic::TableExists(cn_, t.name)) cn_.Execute(Statement(t));
    // Written last, so an error raised while creating a table leaves the account set unmarked.
    cn_.Execute(std::string("Insert into t_SystemProfile(FCategory,FKey,FReadonly)") + kCrLf +
                "Values('TEVLYR','IsusingLYRReport',1)" + kCrLf);
}

// The presence of the row decides; the value in FReadonly is not read.
bool ClsInitReport::IsUsingLYRReport() {
    return modBasic::HasRows(cn_, "Select * from t_SystemProfile where FCategory='TEVLYR' And FKey='IsusingLYRReport'");
}

}  // namespace report_import
