#include "platform/win/fileversion.h"

#include <QFileInfo>
#include <QString>

#include "platform/win/station.h"

namespace win {

namespace {

struct VersionEntry {
    const char* module;
    FileVersion version;
};

// The one place where the system's version numbers live.
constexpr FileVersion kProduct{4, 2, 0, 1};
constexpr VersionEntry kVersions[] = {
    {"QELMain", kProduct},          {"QELAboutLib", kProduct},      {"QELMStockRpt", kProduct},
    {"QELStockRpt", kProduct},      {"QELRetailRpt", kProduct},     {"QELSaleRpt", kProduct},
    {"QELVipRpt", kProduct},        {"QELPurchaseRpt", kProduct},   {"VOSKClientReport", kProduct},
    {"VOSKReportEngine", kProduct}, {"VOSKReportLyr", kProduct},    {"VOSKClient", kProduct},
    {"VOSKImportReport", kProduct}, {"platform", kProduct},         {"platform_ui", kProduct},
    // The panel frame control of the application platform.
    {"TEV_QOLF", {1, 0, 0, 1218}},
};

QString ModuleName(const QString& path) {
    QString name = QFileInfo(path).fileName();
    for (const char* ending : {".so", ".dll", ".ocx", ".exe"}) {
        if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) {
            name.chop(qsizetype(qstrlen(ending)));
            break;
        }
    }
    if (name.startsWith(QLatin1String("lib")) && name.size() > 3)
        name = name.mid(3);
    return name;
}

}  // namespace

std::optional<FileVersion> GetFileVersionInfo(std::string_view file) {
    const QString path = QString::fromStdString(LocalPath(file));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    const QString module = ModuleName(path);
    for (const VersionEntry& e : kVersions)
        if (module.compare(QLatin1String(e.module), Qt::CaseInsensitive) == 0)
            return e.version;
    return std::nullopt;
}

std::string FileVersionText(const FileVersion& v) {
    return QStringLiteral("%1.%2.%3")
        .arg(int16_t(v.major))
        .arg(int16_t(v.minor))
        .arg(int16_t(v.revision))
        .toStdString();
}

}  // namespace win
