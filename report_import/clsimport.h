#pragma once
// VOSKImportReport.clsImport: choosing, checking and importing a report
// package file, and the edition a host's product id stands for.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/object.h"

namespace report_import {

class frmAdd;
class AccountSetNeeds;
class TransactionGuard;
class UnpackFolderLock;
struct PackageCaps;

// The text of a package script: UTF-8, or code page 936 when it is not valid
// UTF-8; a UTF-8 byte-order mark is dropped.
std::string ScriptText(const std::string& path);
// Whether a script's text holds the word ROLLBACK (any case): such a script
// could undo the import's own transaction. Only for an early, friendly
// refusal: what a script really does to the transaction is watched while it
// runs.
bool HoldsRollback(const std::string& text);
// A folder name made from a report name or an app code: no separators, no
// "." or ".." of its own.
std::string SafeFileName(const std::string& name);

namespace testhook {
// For the tests of an interrupted import only: when the environment variable
// QEL_TEST_IMPORT_KILL_AT names this step, the process is killed here at
// once, as a power cut would end it; when QEL_TEST_IMPORT_STOP_AT names it,
// the process stops here (SIGSTOP) until the test lets it go on, so that
// others' reads and writes meet an import at work.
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
    // file, a failing batch or a batch after which that transaction is no
    // longer the open one (rolled back when the transaction is its own);
    // ScriptFailure() then says which batch failed and why.
    bool ExecuteScript(const std::string& path);
    const std::string& ScriptFailure() const { return scriptFailure_; }

    // Imports the package at m_filepath: unpacked and checked, then the app
    // code's old rows, the scripts, the definitions and the app-store
    // registration in one transaction on the account set.
    bool ImportFile(std::string& sProductID, std::string& sAppCode, std::string& sConnStr, std::string& sRptID);
    // Copies the loaded package's definitions into the account set.
    bool ImportData();
    // What the last ImportFile committed, "name[key]" per report in the
    // order written (the key an app code when it had one); empty when it
    // committed nothing.
    const std::vector<std::string>& Installed() const { return installed_; }

private:
    bool Unzip(const std::string& zipPath, const PackageCaps& caps, std::string& refusal);
    bool ScanPackage();
    // The package database's reports; false without one, or with refusal
    // set when the database may not be read (CheckPackageDatabase).
    bool LoadPackageReports(const PackageCaps& caps, std::string& refusal);
    bool CheckOverwrite(bool appFlag);
    // Inside the import's transaction: each report that is to be written
    // is overwritten when the account set has it now, added when not.
    void DecideOverwrite();
    // Reads every script and refuses one that holds ROLLBACK.
    bool CheckScripts();
    // The components are never installed: the user is told which.
    void NameSkippedComponents();
    // The scripts in order; after each, whether the account set still
    // serves the login and the console (brokenBy names the script since
    // which it does not, brokenHow what it lost).
    bool RunSqlScripts(const AccountSetNeeds& needs, std::string& brokenBy, std::string& brokenHow);
    // The copy of ImportData inside the import's transaction: a failure's
    // message is kept in failure, to be shown after the roll-back.
    bool CopyDefinitions(std::string& failure);
    void RemoveTempFolder();
    std::string TargetFolder() const;
    // Moves the scripts' copies into the target folder (after the commit).
    void InstallStagedScripts();
    void ReleaseHiddenDialog();

    std::string scriptFailure_;
    std::vector<std::string> unpacked_;   // the unpacked files, in name order
    std::vector<std::string> installed_;
    com::Ptr<frmAdd> hidden_;
    std::unique_ptr<UnpackFolderLock> unpackLock_;
    // While the import's transaction is open: its guard.
    TransactionGuard* importGuard_ = nullptr;
};

}  // namespace report_import
