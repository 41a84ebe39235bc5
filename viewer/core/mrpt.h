#pragma once
// MRpt: the viewer's edition-specific ledger objects, the chart-plan store,
// the local switch database and the login user.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ado/ado.h"
#include "platform/com/object.h"

namespace viewer::MRpt {

// The connection string of the local switch database: the file at path, or
// "ErpSwitch.sss" (then "erpSystem\ErpSwitch.sss") in the viewer's folder;
// "" when no file is found or no provider opens it.
std::string GetLocalConnectString(const std::optional<std::string>& path = std::nullopt);
// Opens source with the Jet 3.51 provider, then 4.0; the connection string of
// the first that opens. "" (with a message) when neither does.
std::string OpenJetConnectString(const std::string& source);
// The field FValue of the row whose FKey is key; def on any error.
com::Variant GetPlanValue(const com::Variant& rs, const std::string& key, const com::Variant& def);
// The chart-plan store's plan; nothing on any error.
com::Variant GetChartPlan(int32_t RptID, int32_t TypeID, const std::string& plan);
// Deletes a chart plan; errors are swallowed.
void DelChartPlan(int32_t RptID, int32_t TypeID, const std::string& plan);
// The edition's ledger data and view objects, made on first use; nothing for
// edition index -1.
com::Variant GLData();
com::Variant GLView();
void ReleaseObjects();
// The login user of the last parsed property string (MParse.ParseProps).
std::string UserName();
int16_t UserID();

// The edition's ProgID of a ledger class ("GLData", "GLView"); "" for -1.
std::string EditionProgID(int16_t edition, std::string_view cls);

}  // namespace viewer::MRpt

namespace viewer::modDBFunc {

// A new open connection (client cursors) on the connection text of the
// viewer property string; nothing on error, which goes to the error log.
com::Ptr<ado::Connection> GetConnection();
// The stored profile of the current user for one report and section; "" when
// there is no row or on any error. props is not used.
std::string GetReportProfile(const std::string& props, int32_t FRptID, const std::string& FSection);
// The same read for a given user, raising its errors.
std::string ReadReportProfile(int32_t FRptID, int32_t FUserID, const std::string& FSection);

}  // namespace viewer::modDBFunc

namespace viewer::modReportConst {

// The edition index of a property string's ProductID: R7R002R001 0,
// R7R005R001..R7R005R005 1, R7R008R001 2, anything else -1.
int16_t GetProductType(const std::string& props);

}  // namespace viewer::modReportConst
