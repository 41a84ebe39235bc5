// Layout files of the menu and toolbar control: bands with their tools, in
// a JSON text of our own. Tags keep their simple values; pictures travel as
// PNG data.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QSaveFile>

#include "platform/com/names.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/small/common.h"
#include "platform/ui/small/json.h"
#include "platform/vb/error.h"

namespace ui::bars {

namespace {

constexpr const char* kFormat = "QEL toolbar layout";
constexpr int32_t errPathAccess = 75;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QJsonValue& v) { return v.toString().toStdString(); }

QJsonObject ToolToJson(const Tool& t) {
    QJsonObject o;
    o["id"] = int(t.ID());
    o["name"] = Q(t.Name());
    o["caption"] = Q(t.Caption());
    o["description"] = Q(t.Description());
    o["tooltip"] = Q(t.ToolTipText());
    o["tag"] = ui::small::VariantToJson(t.Tag());
    o["controlType"] = t.ControlType();
    o["visible"] = t.Visible();
    o["enabled"] = t.Enabled();
    o["checked"] = t.Checked();
    o["subBand"] = Q(t.SubBand());
    o["captionMode"] = t.CaptionMode();
    o["placementStyle"] = t.PlacementStyle();
    o["buttonSize"] = t.ButtonSize();
    const QPixmap pm = ui::small::PixmapOf(t.Picture());
    if (!pm.isNull()) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        pm.save(&buf, "PNG");
        o["picture"] = QString::fromLatin1(png.toBase64());
    }
    return o;
}

void ToolFromJson(Tool& t, const QJsonObject& o) {
    t.Caption(S(o["caption"]));
    t.Description(S(o["description"]));
    t.ToolTipText(S(o["tooltip"]));
    t.Tag(ui::small::VariantFromJson(o["tag"]));
    t.ControlType(o["controlType"].toInt());
    t.Visible(o["visible"].toBool(true));
    t.Enabled(o["enabled"].toBool(true));
    t.Checked(o["checked"].toBool());
    t.SubBand(S(o["subBand"]));
    t.CaptionMode(o["captionMode"].toInt());
    t.PlacementStyle(o["placementStyle"].toInt());
    t.ButtonSize(o["buttonSize"].toInt());
    if (o.contains("picture")) {
        QPixmap pm;
        if (pm.loadFromData(QByteArray::fromBase64(o["picture"].toString().toLatin1()), "PNG"))
            t.Picture(ui::small::PictureFrom(pm));
    }
}

[[noreturn]] void BadFile(const std::string& fileName) {
    vb::Raise(vb::errInvalidProcedureCall, "ActiveBar3", "工具栏布局文件无法读取：" + fileName);
}

}  // namespace

void ActiveBar::Save(std::string_view bandName, const std::string& fileName, int flags) const {
    (void)flags;
    QJsonArray bands;
    for (const auto& b : bands_->items()) {
        if (!bandName.empty() && !com::SameName(b->Name(), bandName)) continue;
        QJsonObject o;
        o["name"] = Q(b->Name());
        o["caption"] = Q(b->Caption());
        o["type"] = b->Type();
        o["flags"] = b->Flags();
        o["dockingArea"] = b->DockingArea();
        o["visible"] = b->Visible();
        QJsonArray tools;
        for (const auto& t : b->GetTools()->items()) tools.append(ToolToJson(*t));
        o["tools"] = tools;
        bands.append(o);
    }
    if (!bandName.empty() && bands.isEmpty())
        vb::Raise(35601, "ActiveBar3", "找不到元素：" + std::string(bandName));
    QJsonObject root;
    root["format"] = kFormat;
    root["version"] = 1;
    root["bands"] = bands;
    QSaveFile f(Q(fileName));
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(root).toJson()) < 0 || !f.commit())
        vb::Raise(errPathAccess, "ActiveBar3", "无法写入工具栏布局文件：" + fileName);
}

void ActiveBar::Load(std::string_view bandName, const std::string& fileName, int flags) {
    (void)flags;
    QFile f(Q(fileName));
    if (!f.exists()) vb::Raise(vb::errFileNotFound, "ActiveBar3", "文件未找到：" + fileName);
    if (!f.open(QIODevice::ReadOnly)) vb::Raise(errPathAccess, "ActiveBar3", "无法读取工具栏布局文件：" + fileName);
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject() || doc.object()["format"].toString() != kFormat)
        BadFile(fileName);
    bool found = false;
    for (const QJsonValue& bv : doc.object()["bands"].toArray()) {
        const QJsonObject o = bv.toObject();
        const std::string name = S(o["name"]);
        if (name.empty()) BadFile(fileName);
        if (!bandName.empty() && !com::SameName(name, bandName)) continue;
        found = true;
        Band* b = bands_->Find(name);
        if (b) {
            // The band's old tools leave the bar unless another band shows them.
            const std::vector<ToolPtr> old = b->GetTools()->items();
            b->GetTools()->Clear();
            for (const auto& t : old) {
                bool shown = false;
                for (const auto& other : bands_->items()) shown = shown || other->GetTools()->IndexOf(t.get()) >= 0;
                const int at = tools_->IndexOf(t.get());
                if (!shown && at >= 0) tools_->RemoveAt(at);
            }
        } else {
            b = bands_->Add(name);
        }
        b->Caption(S(o["caption"]));
        b->Type(o["type"].toInt());
        b->Flags(o["flags"].toInt());
        b->DockingArea(o["dockingArea"].toInt());
        b->Visible(o["visible"].toBool(true));
        for (const QJsonValue& tv : o["tools"].toArray()) {
            const QJsonObject to = tv.toObject();
            Tool* t = b->GetTools()->Add(to["id"].toInt(), S(to["name"]));
            ToolFromJson(*t, to);
        }
    }
    if (!bandName.empty() && !found)
        vb::Raise(35601, "ActiveBar3", "找不到元素：" + std::string(bandName));
}

}  // namespace ui::bars
