// acctset: makes a demo account set and registers it where the login lists
// the account sets.
//   acctset create <file> [--scale N] [--today YYYY-MM-DD]
//   acctset create --server "<connection text>" [--scale N] [--today YYYY-MM-DD]
//                               (in an empty database on a server)
//   acctset register <file | connection text>
//                               (lists an existing account set for the login again)
//   acctset check <file | connection text>
//                               (exit 0 when it is a valid account set, 3 when
//                                another program holds it past the wait)
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sqlite3.h>

#include "accountset/accountset.h"
#include "platform/vb/error.h"

namespace {

const std::string kDemoName = "惠民连锁演示账套";

int Usage() {
    std::fprintf(stderr,
                 "用法: acctset create <账套文件> [--scale N] [--today YYYY-MM-DD]\n"
                 "      acctset create --server \"<连接字符串>\" [--scale N] [--today YYYY-MM-DD]\n"
                 "      acctset register <账套文件 | 连接字符串>\n"
                 "      acctset check <账套文件 | 连接字符串>\n"
                 "  --scale N  商品、库存行和零售销售按 N 倍生成（1 到 10000，默认 1）\n"
                 "  --today    演示数据的“今天”（默认为当天）\n"
                 "  --server   在服务器上的空数据库中创建账套，如 \"Provider=PostgreSQL;Server=主机[,端口];Database=库名;User ID=用户\"\n"
                 "  register   把已有的账套文件重新登记到登录界面的账套列表\n"
                 "  check      检查文件是否为有效的账套\n");
    return 2;
}

// An account set on a server is named by a connection text, a file by its path.
bool IsConnectionText(const std::string& arg) {
    return QString::fromStdString(arg).trimmed().startsWith("Provider=", Qt::CaseInsensitive);
}

// A set the login lists already is said so, and listed no second time.
bool SaidListed(const std::string& set) {
    accountset::AccountSetEntry listed;
    if (accountset::ListedAccountSet(set, &listed) == 0) return false;
    std::printf("账套已在登录列表中：%s（账套号 %d，%s），未重复登记。\n", accountset::PlaceOf(listed).c_str(), listed.id,
                listed.name.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "register" && IsConnectionText(argv[2])) {
        if (SaidListed(argv[2])) return 0;
        try {
            std::string name, stored;
            const int id = accountset::RegisterServerAccountSet(kDemoName, argv[2], true, name, stored);
            std::printf("账套已登记：%s（账套号 %d，%s）\n", stored.c_str(), id, name.c_str());
            return 0;
        } catch (const vb::Error& e) {
            std::fprintf(stderr, "登记账套失败：%s\n", e.Description().c_str());
            return 1;
        }
    }
    if (argc == 3 && std::string(argv[1]) == "check" && IsConnectionText(argv[2])) {
        bool inUse = false;
        const std::string why = accountset::CheckServerAccountSet(argv[2], &inUse);
        if (why.empty()) return 0;
        std::fprintf(stderr, "%s\n", why.c_str());
        return inUse ? 3 : 1;
    }
    if (argc == 3 && std::string(argv[1]) == "register") {
        const std::string file = argv[2];
        // Only an account set is listed, and what is not one is said as the
        // check says it; one that another program is saving is one.
        sqlite3* db = nullptr;
        const std::string why = accountset::OpenAccountSetFile(file, db);
        if (db) sqlite3_close(db);
        if (!why.empty() && why != accountset::InUseText(file, accountset::kBusyWaitSeconds)) {
            std::fprintf(stderr, "登记账套失败：%s\n", why.c_str());
            return 1;
        }
        if (SaidListed(file)) return 0;
        try {
            // Listed again under the name it already has: a scaled set keeps
            // its "(N倍)", so two sets never show alike.
            std::string name;
            const int id = accountset::ReregisterAccountSet(kDemoName, file, name);
            std::printf("账套已登记：%s（账套号 %d，%s）\n", file.c_str(), id, name.c_str());
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "登记账套失败：%s\n", e.what());
            return 1;
        }
    }
    if (argc == 3 && std::string(argv[1]) == "check") {
        accountset::RemoveStaleTemporaries(argv[2]);
        const std::string why = accountset::CheckAccountSet(argv[2]);
        if (why.empty()) return 0;
        // In use is no fault of the file: a status of its own, so a script
        // does not offer to make a new one.
        if (why == accountset::InUseText(argv[2], accountset::kBusyWaitSeconds)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 3;
        }
        // The file is named once: most reasons name it already.
        if (why.find(argv[2]) != std::string::npos)
            std::fprintf(stderr, "%s\n", why.c_str());
        else
            std::fprintf(stderr, "%s：%s\n", argv[2], why.c_str());
        return 1;
    }
    if (argc < 3 || std::string(argv[1]) != "create") return Usage();
    std::string target;
    bool server = false;
    accountset::CreateOptions options;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--scale" && i + 1 < argc) {
            char* end = nullptr;
            long v = std::strtol(argv[++i], &end, 10);
            if (!end || *end || v < 1 || v > 10000) return Usage();
            options.scale = int(v);
        } else if (a == "--today" && i + 1 < argc) {
            options.today = argv[++i];
            if (!QDate::fromString(QString::fromStdString(options.today), "yyyy-MM-dd").isValid()) return Usage();
        } else if (a == "--server" && i + 1 < argc && target.empty()) {
            server = true;
            target = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else if (target.empty()) {
            target = a;
        } else {
            return Usage();
        }
    }
    if (target.empty()) return Usage();
    QElapsedTimer timer;
    timer.start();
    try {
        std::string name = kDemoName;
        if (options.scale != 1) name.append("(").append(std::to_string(options.scale)).append("倍)");
        std::string shown = target;
        int id = 0;
        if (server) {
            accountset::CreateInDatabase(target, options);
            std::string listedAs;
            id = accountset::RegisterServerAccountSet(name, target, false, listedAs, shown);
        } else {
            accountset::Create(target, options);
            id = accountset::RegisterAccountSet(name, target);
        }
        std::printf("账套已创建：%s（账套号 %d，%s，用时 %.1f 秒）\n", shown.c_str(), id, name.c_str(),
                    double(timer.elapsed()) / 1000.0);
    } catch (const vb::Error& e) {
        std::fprintf(stderr, "创建账套失败：%s\n", e.Description().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "创建账套失败：%s\n", e.what());
        return 1;
    }
    return 0;
}
