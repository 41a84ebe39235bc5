#pragma once
// The list window of the account-set stand-ins: the rows of one query shown
// modally, for looking them up (OK gives the chosen row) or for viewing. A
// list without rows says so in the window.
#include <optional>
#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/com/object.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace outside {

struct DataList {
    DataList(std::string t, std::vector<std::string> cols, std::string query, std::vector<vb::Variant> values = {},
             bool choose = false)
        : title(std::move(t)), columns(std::move(cols)), sql(std::move(query)), params(std::move(values)),
          pick(choose) {}
    std::string title;
    // Column captions; the query gives one field per column, in order.
    std::vector<std::string> columns;
    std::string sql;   // empty: the account set keeps no such data
    std::vector<vb::Variant> params;
    // True: the user picks a row (OK), False: the window only shows them.
    bool pick = false;
};

class frmDataList : public ui::Form {
public:
    explicit frmDataList(const DataList& spec);
    com::Ptr<ui::Label> lblInfo;
    com::Ptr<ui::ListView> lvwRows;
    com::Ptr<ui::CommandButton> cmdOK, cmdCancel;

    // Fills the list from the query.
    void Fill(ado::Connection& cn);
    // Fills the list from rows already read (a field per column, in order).
    void Fill(ado::Recordset& rs);
    // The first field of the chosen row, once OK was pressed on one.
    const std::optional<std::string>& Chosen() const { return chosen_; }

protected:
    // The list takes what the window gives it; the buttons keep to the
    // lower right corner.
    void Form_Resize() override;

private:
    void cmdOK_Click();
    DataList spec_;
    std::vector<std::string> keys_;
    std::optional<std::string> chosen_;
};

// Shows the list modally; the chosen row's first field when the user picked one.
std::optional<std::string> ShowDataList(ado::Connection& cn, const DataList& spec);
// The same on the logged-in account set (the current application context);
// without a login raises 91 with the source. The chosen field, or Empty.
vb::Variant ShowAccountSetList(const DataList& spec, const std::string& source);
// The logged-in account set's connection; raises 91 with the source without one.
com::Ptr<ado::Connection> LoggedInAccountSet(const std::string& source);

}  // namespace outside
