#pragma once
// The edition objects: how each product edition registers a custom report as
// a menu function (with its rights and its ICReport row), lists the
// registered reports and removes them.
#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class ComboBox;
class vaSpread;
}  // namespace ui

namespace report_import {

class IClsReportInterface {
public:
    virtual ~IClsReportInterface() = default;
    virtual void MdlCbo(ui::ComboBox* combo) = 0;
    virtual void fpReport(ui::vaSpread* grid) = 0;
    virtual void Refresh() = 0;
    virtual void AddRptToModule(const std::string& strKey, const std::string& strSubID, const std::string& strName,
                                bool bAddFromAppStore, const std::string& sAppCode) = 0;
    // 0: from the menu only; 1: completely (with the definition rows).
    virtual void DeleteReport(int16_t index) = 0;
};

// What every edition shares: the rights rows, the ICReport row, the
// deletion road and the grid.
class ClsReportEdition : public IClsReportInterface {
public:
    void MdlCbo(ui::ComboBox* combo) override { combo_ = combo; }
    void fpReport(ui::vaSpread* grid) override { grid_ = grid; }
    void Refresh() override;
    void AddRptToModule(const std::string& strKey, const std::string& strSubID, const std::string& strName,
                        bool bAddFromAppStore, const std::string& sAppCode) override;
    void DeleteReport(int16_t index) override;

    // The rights group, object type and object id of the last registration
    // or deletion (0 when new).
    int32_t GroupID() const { return groupID_; }
    int32_t ObjectType() const { return objectType_; }
    int32_t ObjectID() const { return objectID_; }

protected:
    virtual void FillModuleCombo() = 0;
    virtual void FillReportGrid() = 0;
    // Looks up an existing registration of the key; true when the
    // registration ends here (already registered, or moved).
    virtual bool HandleExisting(const std::string& key, const std::string& strSubID, const std::string& strName,
                                bool bAddFromAppStore, const std::string& sAppCode) = 0;
    // The menu rows of a new registration.
    virtual std::string BuildMenuSql(const std::string& key, const std::string& strSubID,
                                     const std::string& strName, const std::string& sAppCode) = 0;
    // Removes the menu entry; false on an error. Sets menuRemoved_ when an
    // entry went away.
    virtual bool RemoveFromMenu(const std::string& key) = 0;

    void EnsureDefinedColumns();
    std::string BuildRightsSql(const std::string& name);
    std::string BuildICReportSql(const std::string& name, const std::string& key);
    std::string FindReportRights(const std::string& key);
    std::string BuildRightsDeleteSql();
    // Deletes the desk items and retires the preferred applications whose
    // open parameter names the key and holds marker.
    void RemoveDeskItems(const std::string& key, const std::string& marker);
    // Shows one row per registered report.
    void FillGrid(const std::string& sql, const std::string& captionSql);

    ui::ComboBox* combo_ = nullptr;
    ui::vaSpread* grid_ = nullptr;
    int32_t groupID_ = 0, objectType_ = 0, objectID_ = 0;
    bool rightsFound_ = false;
    bool menuRemoved_ = false;
};

// Retail (appType the console's) and commerce (0) editions.
class ClsRetail : public ClsReportEdition {
public:
    // The application type that the console of this program folder reads.
    static int32_t ConsoleAppType();
    ClsRetail() : appType_(ConsoleAppType()) {}

protected:
    explicit ClsRetail(int32_t appType) : appType_(appType) {}
    void FillModuleCombo() override;
    void FillReportGrid() override;
    bool HandleExisting(const std::string& key, const std::string& strSubID, const std::string& strName,
                        bool bAddFromAppStore, const std::string& sAppCode) override;
    std::string BuildMenuSql(const std::string& key, const std::string& strSubID, const std::string& strName,
                             const std::string& sAppCode) override;
    bool RemoveFromMenu(const std::string& key) override;
    int32_t appType_;
};

class ClsCommerce : public ClsRetail {
public:
    ClsCommerce() : ClsRetail(0) {}
};

class ClsProfessional : public ClsReportEdition {
protected:
    void FillModuleCombo() override;
    void FillReportGrid() override;
    bool HandleExisting(const std::string& key, const std::string& strSubID, const std::string& strName,
                        bool bAddFromAppStore, const std::string& sAppCode) override;
    std::string BuildMenuSql(const std::string& key, const std::string& strSubID, const std::string& strName,
                             const std::string& sAppCode) override;
    bool RemoveFromMenu(const std::string& key) override;
    double NextElementTop(int32_t subID);
    int32_t NextElementIndex(const std::string& strSubID);
};

// The edition object of an edition number (0, 1, 2); none for other values.
std::unique_ptr<IClsReportInterface> MakeEdition(int16_t edition);

}  // namespace report_import
