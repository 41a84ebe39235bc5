#pragma once
// VOSKImportReport.clsImport: choosing and checking a report package file,
// and the edition a host's product id stands for.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/com/object.h"

namespace report_import {

// The edition of a product id: empty keeps the component's edition; an id
// the component does not know gives none.
std::optional<int16_t> EditionOfProduct(const std::string& productID);

class clsImport : public com::Object {
    COM_DECLARE_MEMBERS(clsImport)
public:
    com::Variant m_dlgX = com::Variant::Nothing();
    std::string m_filepath;

    // Lets the user choose a package file on the dialog control in m_dlgX;
    // empty when nothing (or no existing file) was chosen.
    std::string FileName();
    // Whether m_filepath names an existing file (with a message when not).
    bool CheckData();
    // Runs a package's SQL script on the account set in one transaction,
    // batch by batch (lines "GO" end a batch; text after the last is not
    // run). False for a missing file or a failing batch (all rolled back).
    bool ExecuteScript(const std::string& path);
};

}  // namespace report_import
