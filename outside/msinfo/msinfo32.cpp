// MsInfo32: the system-information program the about box starts. Shows the
// station's facts: computer, system, memory, display, and the versions of
// the toolkit and of the database library.
#include <QApplication>
#include <QFile>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSysInfo>
#include <QWidget>

#include <sqlite3.h>

#include "platform/win/station.h"

namespace {

QString MemoryText() {
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("不详");
    while (!f.atEnd()) {
        const QString line = QString::fromLatin1(f.readLine());
        if (line.startsWith(QLatin1String("MemTotal:"))) {
            const qint64 kb = line.section(QLatin1Char(':'), 1).trimmed().section(QLatin1Char(' '), 0, 0).toLongLong();
            return QStringLiteral("%1 MB").arg(kb / 1024);
        }
    }
    return QStringLiteral("不详");
}

QString DisplayText() {
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return QStringLiteral("不详");
    return QStringLiteral("%1 × %2，%3 dpi")
        .arg(s->geometry().width())
        .arg(s->geometry().height())
        .arg(int(s->logicalDotsPerInchX()));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("系统信息"));
    auto* form = new QFormLayout(&w);
    auto add = [&](const char* name, const QString& value) {
        auto* v = new QLabel(value);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QString::fromUtf8(name), v);
    };
    add("计算机名：", QString::fromStdString(win::GetComputerName()));
    add("用户：", QString::fromStdString(win::GetUserName()));
    add("操作系统：", QSysInfo::prettyProductName());
    add("内核：", QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion());
    add("处理器架构：", QSysInfo::currentCpuArchitecture());
    add("物理内存：", MemoryText());
    add("显示：", DisplayText());
    add("Qt 版本：", QString::fromLatin1(qVersion()));
    add("SQLite 版本：", QString::fromLatin1(sqlite3_libversion()));
    w.resize(420, 260);
    w.show();
    return app.exec();
}
