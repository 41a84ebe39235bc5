#pragma once
// VOSKImportReport.clsImport: choosing, checking and importing a report
// package file, and the edition a host's product id stands for.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/object.h"

namespace report_import {

class frmAdd;

// The text of a package script: UTF-8, or code page 936 when it is not valid
// UTF-8; a UTF-8 byte-order mark is dropped.
std::string ScriptText(const std::string& path);
// Whether a script's text holds the word ROLLBACK (any case): such a script
// could undo the import's own transaction.
bool HoldsRollback(const std::string& text);
// A folder name made from a report name or an app code: no separators, no
// "." or ".." of its own.
std::string SafeFileName(const std::string& name);

namespace testhook {
// For the tests of an interrupted import only: when the environment variable
// QEL_TEST_IMPORT_KILL_AT names this step, the process is killed here at
// once, as a power cut would end it.
void ImportKillPoint(const char* step);
}  // namespace testhook

// The edition of a product id: empty keeps the component's edition; an id
// the component does not know gives none.
std::optional<int16_t> EditionOfProduct(const std::string& productID);

class clsImport : public com::Object {
    COM_DECLARE_MEMBERS(clsImport)
public:
    clsImport();
    ~clsImport() override;
    com::Variant m_dlgX = com::Variant::Nothing();
    std::string m_filepath;

    // Lets the user choose a package file on the dialog control in m_dlgX;
    // empty when nothing (or no existing file) was chosen.
    std::string FileName();
    // Whether m_filepath names an existing file (with a message when not).
    bool CheckData();
    // Runs a package's SQL script on the account set batch by batch (lines
    // "GO" end a batch; text after the last runs as a final batch), in a
    // transaction of its own or in the import's one. False for a missing
    // file or a failing batch (rolled back when the transaction is its own);
    // ScriptFailure() then says which batch failed and why.
    bool ExecuteScript(const std::string& path);
    const std::string& ScriptFailure() const { return scriptFailure_; }

    // Imports the package at m_filepath: unpacked and checked, then the app
    // code's old rows, the scripts, the definitions and the app-store
    // registration in one transaction on the account set.
    bool ImportFile(std::string& sProductID, std::string& sAppCode, std::string& sConnStr, std::string& sRptID);
    // Copies the loaded package's definitions into the account set.
    bool ImportData();

private:
    bool Unzip(const std::string& zipPath, std::string& refusal);
    bool ScanPackage();
    bool LoadPackageReports();
    bool CheckOverwrite(bool appFlag);
    // Reads every script and refuses one that holds ROLLBACK.
    bool CheckScripts();
    // The components are never installed: the user is told which.
    void NameSkippedComponents();
    bool RunSqlScripts();
    // The copy of ImportData inside the import's transaction: a failure's
    // message is kept in failure, to be shown after the roll-back.
    bool CopyDefinitions(std::string& failure);
    void RemoveTempFolder();
    std::string TargetFolder() const;
    std::string StagingFolder() const;
    // Moves the scripts' copies into the target folder (after the commit).
    void InstallStagedScripts();
    void ReleaseHiddenDialog();

    std::string scriptFailure_;
    std::vector<std::string> unpacked_;   // the unpacked files, in name order
    com::Ptr<frmAdd> hidden_;
};

}  // namespace report_import
