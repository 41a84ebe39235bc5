// pagepictures <program folder>...: writes the console page's picture files
// (Graphics/SkinFile, Graphics/MainForm) and its remark pages (Remark) into
// each program folder, for the modules and functions of the account set's
// function tables.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "accountset/accountset.h"
#include "console/page/pictures.h"
#include "platform/ado/ado.h"
#include "platform/vb/error.h"

namespace {

// Each row of a statement on the scripts' own database, by the data layer.
void EachRow(ado::Connection& cn, const char* sql, const std::function<void(ado::Recordset&)>& row) {
    for (auto rs = cn.Execute(sql); !rs->Eof(); rs->MoveNext()) row(*rs);
}

std::string Text(ado::Recordset& rs, int col) { return rs.Value(col).Str(); }
int Int(ado::Recordset& rs, int col) { return rs.Value(col).IsNull() ? 0 : int(rs.Value(col).ToLong()); }

QString Html(const std::string& s) { return QString::fromStdString(s).toHtmlEscaped(); }

// A remark page for each remark row: the module's business flow in order.
void WriteRemarks(ado::Connection& db, const QString& folder) {
    if (!QDir().mkpath(folder)) vb::Raise(75, "pagepictures", "无法建立文件夹：" + folder.toStdString());
    struct Remark {
        std::string key, caption, module;
        std::vector<std::string> steps;
    };
    std::map<int, Remark> remarks;   // by module
    EachRow(db,
            "SELECT m.FModuleID, f.FName, f.FCaption, s.FCaption FROM t_MF_ModuleFunc m "
            "JOIN t_MF_FuncInfo f ON f.FFuncID = m.FFuncID "
            "LEFT JOIN t_MF_SubModule s ON s.FModuleID = m.FModuleID AND s.FAppType = m.FAppType "
            "WHERE m.FShowArea = 3 AND m.FAppType = 2 AND ISNULL(f.FName, '') <> ''",
            [&](ado::Recordset& st) {
                remarks[Int(st, 0)] = Remark{Text(st, 1), Text(st, 2), Text(st, 3), {}};
            });
    EachRow(db,
            "SELECT m.FModuleID, f.FCaption FROM t_MF_ModuleFunc m JOIN t_MF_FuncInfo f ON f.FFuncID = m.FFuncID "
            "WHERE m.FShowArea = 1 AND m.FAppType = 2 ORDER BY m.FModuleID, m.FIndex",
            [&](ado::Recordset& st) {
                auto it = remarks.find(Int(st, 0));
                if (it != remarks.end()) it->second.steps.push_back(Text(st, 1));
            });
    for (const auto& [module, r] : remarks) {
        QString body = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>"
                                      "<h2>%1</h2><p>%2的业务流程，依次为：</p><ol>")
                           .arg(Html(r.caption), Html(r.module));
        for (const std::string& s : r.steps) body += QStringLiteral("<li>%1</li>").arg(Html(s));
        body += QStringLiteral("</ol><p>在主控台的业务流程图中单击功能即可打开。</p></body></html>");
        QFile f(folder + QString::fromStdString(r.key) + ".htm");
        if (!f.open(QIODevice::WriteOnly) || f.write(body.toUtf8()) < 0)
            vb::Raise(75, "pagepictures", "无法写入：" + f.fileName().toStdString());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pagepictures <program folder>...\n");
        return 2;
    }
    try {
        // The scripts' function tables, in a database of the tool's own.
        auto db = com::New<ado::Connection>();
        db->Open("Provider=SQLite;Data Source=:memory:");
        accountset::RunScripts(*db);
        std::vector<console::page::IconName> modules, functions;
        EachRow(*db, "SELECT FIconName, FCaption, FModuleID FROM t_MF_SubModule WHERE ISNULL(FIconName, '') <> ''",
                [&](ado::Recordset& st) { modules.push_back({Text(st, 0), Text(st, 1), Int(st, 2)}); });
        EachRow(*db,
                "SELECT f.FImage, f.FCaption, ISNULL((SELECT MIN(m.FModuleID) FROM t_MF_ModuleFunc m "
                "WHERE m.FFuncID = f.FFuncID), 0) FROM t_MF_FuncInfo f WHERE ISNULL(f.FImage, '') <> ''",
                [&](ado::Recordset& st) { functions.push_back({Text(st, 0), Text(st, 1), Int(st, 2)}); });
        for (int i = 1; i < argc; ++i) {
            console::page::WritePictureFiles(argv[i], modules, functions);
            WriteRemarks(*db, QString::fromLocal8Bit(argv[i]) + "/Remark/");
        }
    } catch (const vb::Error& e) {
        std::fprintf(stderr, "pagepictures: %s\n", e.Description().c_str());
        return 1;
    }
    return 0;
}
