#pragma once
// VOSKImportReport.clsMain: the host's entry to the maintenance dialog.
#include <string>

#include "platform/com/object.h"

namespace report_import {

class clsMain : public com::Object {
    COM_DECLARE_MEMBERS(clsMain)
public:
    clsMain();
    int16_t Version() const;
    void Version(int16_t v);
    int16_t WhichImport() const;
    void WhichImport(int16_t v);
    bool HasChanged() const { return hasChanged_; }
    void PlatFrame(const com::Variant& frame);
    // Shows the maintenance dialog modally on the account set of strSqlConn.
    void Import(const std::string& strSqlConn, const std::string& strMdbPath = {});

private:
    bool hasChanged_ = false;
};

}  // namespace report_import
