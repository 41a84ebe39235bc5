// The console page's pictures: one light blue theme, module marks made of
// the module's first character on its own colour, and plain shapes.
#include "console/page/pictures.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cstdint>
#include <functional>

#include "platform/vb/error.h"

namespace console::page {

namespace {

const QColor kDeep(24, 66, 124);
const QColor kBlue(43, 108, 176);
const QColor kPale(238, 243, 249);
const QColor kPaper(250, 252, 255);
const QColor kLine(214, 224, 238);
const char* const kFontFamily = "WenQuanYi Micro Hei";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The size is in pixels, not points, so that text fits the fixed rectangles below whatever the
// screen's resolution.
QFont Font(int pixels, bool bold = false) {
    QFont f(QString::fromLatin1(kFontFamily));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A new QImage has undefined contents, so the fill is needed even for a transparent picture.
QImage Blank(int w, int h, QColor fill = Qt::transparent) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

// The first point starts the path and the others add lines. The path closes itself, so callers
// don't repeat the first point.
QPainterPath Polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    for (const QPointF& pt : points) {
        if (path.elementCount() == 0) path.moveTo(pt);
        else path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

void Smooth(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

// The title bar's colour at a row: dark at the top, lighter below; the same
// in every column, so the title bar can be stretched sideways.
QColor TitleColour(int y) {
    // Row 0 gives kDeep and row 119, the last of the title bar, gives kBlue. Row 68 gives t =
    // 0.571, so red is 24 + 19 * 0.571 = 34.86, cut to 34.
    const double t = std::clamp(y / 119.0, 0.0, 1.0);
    return QColor(int(kDeep.red() + (kBlue.red() - kDeep.red()) * t),
                  int(kDeep.green() + (kBlue.green() - kDeep.green()) * t),
                  int(kDeep.blue() + (kBlue.blue() - kDeep.blue()) * t));
}

// Paints h rows from the picture's own row 0, coloured as the title bar's rows from top on. A
// picture that covers part of the title bar passes its offset there and so blends in without a
// seam.
void FillTitle(QPainter& p, int w, int top, int h) {
    for (int y = 0; y < h; ++y) p.fillRect(0, y, w, 1, TitleColour(top + y));
}

void FillVertical(QPainter& p, QRect r, QColor top, QColor bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

// The colour of a module's marks.
QColor ModuleColour(int module) {
    static const std::array<QColor, 10> colours = {
        QColor(43, 108, 176), QColor(46, 139, 87),  QColor(214, 120, 32), QColor(128, 84, 178),
        QColor(196, 64, 72),  QColor(22, 140, 160), QColor(90, 110, 130), QColor(176, 140, 24),
        QColor(200, 80, 140), QColor(60, 90, 200)};
    // Numbers past the table wrap around and negative ones count by their size, so modules can
    // share a colour: 16 and 6 both take entry 6, and 11 takes entry 1.
    return colours[size_t((module < 0 ? -module : module) % int(colours.size()))];
}

// A blank caption still gets a mark, a middle dot, so that no icon is left without a sign.
QString FirstChar(const std::string& caption) {
    const QString c = Q(caption).trimmed();
    return c.isEmpty() ? QStringLiteral("·") : c.left(1);
}

// A rounded square of the colour with one character on it.
QImage Mark(int size, QColor colour, const QString& ch) {
    QImage img = Blank(size, size);
    QPainter p(&img);
    Smooth(p);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, colour.lighter(118));
    g.setColorAt(1, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The half-pixel inset keeps the smoothed edge inside the picture. The radius and the font
    // grow with the size: at 32 the corners are about 7 pixels round and the character is 19
    // pixels high.
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size * 0.22, size * 0.22);
    p.setPen(Qt::white);
    p.setFont(Font(int(size * 0.62), true));
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, ch);
    return img;
}

// A tab rising from the bottom of the title bar's corner, with a caption.
QImage Tab(const QString& caption) {
    QImage img = Blank(180, 52);
    QPainter p(&img);
    // The 52 rows continue the title bar from row 68 to its last row, 119, so the background
    // matches TitlePicture where the tab lies over it.
    FillTitle(p, 180, 68, 52);
    Smooth(p);
    QPainterPath tab;
    // The box reaches to x 186 and y 64, past the 180 x 52 picture. Its right and bottom edges are
    // cut off, which makes the tab run into what lies beside and below it.
    tab.addRoundedRect(QRectF(10, 14, 176, 50), 8, 8);
    p.fillPath(tab, kPale);
    p.setPen(QPen(kBlue, 2));
    p.drawLine(QPointF(26, 26), QPointF(26, 42));
    p.drawLine(QPointF(32, 32), QPointF(32, 42));
    p.drawLine(QPointF(38, 22), QPointF(38, 42));
    p.setPen(kDeep);
    p.setFont(Font(15, true));
    p.drawText(QRect(48, 14, 128, 38), Qt::AlignVCenter | Qt::AlignLeft, caption);
    return img;
}

// A card of the report panel's corner with a title and numbered lines.
QImage Card(const QString& title, const QStringList& lines, bool numbered) {
    QImage img = Blank(180, 220, QColor(238, 243, 249));
    QPainter p(&img);
    Smooth(p);
    p.setPen(QPen(kLine, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6.5, 6.5, 167, 207), 8, 8);
    p.setPen(kDeep);
    p.setFont(Font(14, true));
    p.drawText(QRect(18, 14, 150, 24), Qt::AlignVCenter | Qt::AlignLeft, title);
    p.setPen(QPen(kBlue, 2));
    p.drawLine(18, 42, 60, 42);
    int y = 54;
    // Lines stand 30 pixels apart from y 54. The fifth starts at 174 and its text ends at 196,
    // inside the card; a sixth would end at 226, below the picture's 220 rows.
    for (int i = 0; i < lines.size(); ++i, y += 30) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(18, y + 3, 16, 16));
        p.setPen(Qt::white);
        p.setFont(Font(11, true));
        p.drawText(QRectF(18, y + 3, 16, 16), Qt::AlignCenter, numbered ? QString::number(i + 1) : QStringLiteral("✓"));
        p.setPen(QColor(50, 60, 80));
        p.setFont(Font(13));
        p.drawText(QRect(42, y, 128, 22), Qt::AlignVCenter | Qt::AlignLeft, lines[i]);
        // The dotted link runs from y + 21 to y + 31, between the bottom of this disc at y + 19
        // and the top of the next at y + 33. The last line has nothing to link to.
        if (numbered && i + 1 < lines.size()) {
            p.setPen(QPen(QColor(160, 190, 225), 1, Qt::DotLine));
            p.drawLine(26, y + 21, 26, y + 31);
        }
    }
    return img;
}

// An item background: a rounded box of the fill and border on the paper.
QImage Box(int w, int h, QColor fill, QColor border, qreal pen) {
    QImage img = Blank(w, h, kPaper);
    QPainter p(&img);
    Smooth(p);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, fill.lighter(104));
    g.setColorAt(1, fill);
    p.setPen(QPen(border, pen));
    p.setBrush(g);
    // Half of the pen's width falls outside the rectangle it draws. With this inset the border's
    // outer edge stays half a pixel inside the picture for each width: a pen of 2 gives 1.5, a pen
    // of 1 gives 1.
    const qreal in = pen / 2 + 0.5;
    p.drawRoundedRect(QRectF(in, in, w - 2 * in, h - 2 * in), 6, 6);
    return img;
}

// A row of the module list or the report list.
QImage Row(int w, int h, QColor fill, bool accent) {
    QImage img = Blank(w, h, fill);
    QPainter p(&img);
    p.fillRect(0, h - 1, w, 1, kLine);
    // Drawn after the bottom line, so the accent bar covers the line's left end and runs the full
    // height.
    if (accent) p.fillRect(0, 0, 4, h, kBlue);
    return img;
}

QImage Gradient(int w, int h, QColor top, QColor bottom, bool topLine = false) {
    QImage img = Blank(w, h);
    QPainter p(&img);
    FillVertical(p, img.rect(), top, bottom);
    if (topLine) p.fillRect(0, 0, w, 1, kLine);
    return img;
}

// ---------------------------------------------------------------- GIF

// GIF89a with one transparent colour (index 0) and a fixed palette of 6 x 7
// x 6 levels; the picture data is written as 9-bit literal codes, a clear
// code every 250 of them, so that no decoder grows its code size.
QByteArray Gif(const QImage& source) {
    // The colours must not be premultiplied here, or half-transparent pixels would come out too
    // dark. The conversion also makes each row an array of QRgb, as the cast in the pixel loop
    // requires.
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    QByteArray out("GIF89a");
    auto u16 = [&](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    u16(w);
    u16(h);
    out.append(char(0xF7));   // global colour table of 256 entries
    out.append(char(0));
    out.append(char(0));
    // Spreads n steps evenly over 0 to 255: step 3 of 6 gives 3 * 255 / 5 = 153.
    auto level = [](int i, int n) { return char(i * 255 / (n - 1)); };
    out.append(3, char(0));   // index 0: transparent
    // The nesting order fixes the palette index as 1 + r * 42 + g * 6 + b. The pixel loop computes
    // the same sum, so the two must change together.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b) {
                out.append(level(r, 6));
                out.append(level(g, 7));
                out.append(level(b, 6));
            }
    // The transparent entry and the 252 colours fill 253 entries. Three black ones bring the table
    // to the 256 that the header announces.
    out.append((256 - 253) * 3, char(0));
    // The length is given because the block contains zero bytes, at which a plain C string would
    // end.
    out.append("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);   // transparent index 0
    out.append(char(0x2C));
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    out.append(char(0));
    // A minimum code size of 8 makes 256 the clear code and 257 the end code, and lets codes start
    // at 9 bits.
    out.append(char(8));   // minimum code size

    QByteArray data;
    uint32_t bits = 0;
    int nbits = 0;
    // Packs 9-bit codes into bytes, lowest bits first. The opening 256 writes a byte 0x00 and
    // leaves one set bit; a following index 5 goes above it, giving 11, so the next byte is 0x0B
    // and two bits remain. Fewer than 8 bits are left after each call, so the 32-bit store can't
    // overflow.
    auto code = [&](int c) {
        bits |= uint32_t(c) << nbits;
        nbits += 9;
        while (nbits >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            nbits -= 8;
        }
    };
    int run = 0;
    code(256);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            int index = 0;
            // GIF has no partial transparency: pixels less than half opaque take index 0 and the
            // others become fully opaque. Each channel is rounded to its nearest step: red 128
            // gives (640 + 127) / 255 = 3. White gives the highest index, 1 + 210 + 36 + 5 = 252.
            if (qAlpha(c) >= 128)
                index = 1 + (qRed(c) * 5 + 127) / 255 * 42 + (qGreen(c) * 6 + 127) / 255 * 6 + (qBlue(c) * 5 + 127) / 255;
            // The first code after a clear adds no table entry, so 250 codes add 249, numbered 258
            // to 506. That stays below 512, where a decoder would start to read 10-bit codes.
            if (run == 250) {
                code(256);
                run = 0;
            }
            code(index);
            ++run;
        }
    }
    code(257);
    // Writes the bits left after the end code, padded with zeros at the top.
    if (nbits > 0) data.append(char(bits & 0xFF));
    // Picture data goes out in blocks of at most 255 bytes, each led by its length, and a zero
    // length ends them. 600 bytes become blocks of 255, 255 and 90.
    for (int i = 0; i < data.size(); i += 255) {
        const int n = std::min<int>(255, int(data.size()) - i);
        out.append(char(n));
        out.append(data.mid(i, n));
    }
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}

// Turns a failed save into error 75 with the path in its text, so that each format's writer only
// has to return whether it worked.
void Write(const QString& path, const std::function<bool(const QString&)>& save) {
    if (!save(path)) vb::Raise(75, "pagepictures", "无法写入图片文件：" + path.toStdString());
}

// GIF goes through the encoder above, ICO keeps its transparency, and the remaining formats are
// flattened first.
void Save(const QImage& img, const QString& path, const char* format) {
    Write(path, [&](const QString& p) {
        if (qstrcmp(format, "GIF") == 0) {
            QFile f(p);
            return f.open(QIODevice::WriteOnly) && f.write(Gif(img)) >= 0;
        }
        if (qstrcmp(format, "ICO") == 0) return img.save(p, format);
        // Formats without transparency get the picture on white.
        QImage flat(img.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so it has let go of the
        // picture before the save.
        QPainter(&flat).drawImage(0, 0, img);
        // JPG is saved at quality 92; -1 leaves the choice to Qt.
        return flat.save(p, format, qstrcmp(format, "JPG") == 0 ? 92 : -1);
    });
}

// Compares in lower case, since the skin names mix ".jpg" and ".JPG". A name with another ending,
// or none, is written as BMP.
const char* FormatOf(const std::string& name) {
    const QString n = Q(name).toLower();
    if (n.endsWith(".gif")) return "GIF";
    if (n.endsWith(".jpg")) return "JPG";
    if (n.endsWith(".ico")) return "ICO";
    return "BMP";
}

// One module picture: its file name in the MainForm folder, the module number that picks the
// colour, and the character as UTF-8 text.
struct ModuleMark {
    const char* file;
    int module;
    const char* ch;
};
// Both the writing of the files and ModulePictureNames read this table, so a new row here is
// enough to add a picture.
const std::vector<ModuleMark>& ModuleMarks() {
    static const std::vector<ModuleMark> marks = {
        {"_work_icon.bmp", 16, "应"}, {"cggl.bmp", 0, "采"}, {"pfgl.bmp", 1, "批"},  {"kcgl.bmp", 2, "库"},
        {"jsgl.bmp", 3, "结"},        {"cwgl.bmp", 4, "财"}, {"csh.bmp", 5, "初"},   {"xtgl.bmp", 6, "系"},
        {"lsgl.bmp", 11, "零"},       {"hygl.bmp", 14, "会"}, {"bhzl.bmp", 24, "专"}, {"cxgl.bmp", 17, "促"},
        {"lsps.bmp", 18, "配"},       {"jczl.bmp", 19, "基"},
    };
    return marks;
}

// The selected module's mark over its row of the module list: the module's
// character on a circle of its colour, on magenta (the colour key).
QImage ModulePicture(int module, const QString& ch) {
    QImage img = Blank(28, 36, QColor(255, 0, 255));
    QPainter p(&img);
    // Smoothing is left off on purpose of the colour key: a smoothed circle would have edge pixels
    // mixed with magenta, which no longer match the key and would show as a pink rim.
    p.setPen(Qt::NoPen);
    p.setBrush(ModuleColour(module));
    p.drawEllipse(QRect(5, 7, 22, 22));
    p.setPen(Qt::white);
    p.setFont(Font(13, true));
    p.drawText(QRect(5, 7, 22, 22), Qt::AlignCenter, ch);
    return img;
}

// Maps a skin file name to its drawing. The comparison is case-sensitive, and "report.bmp" and
// "Report.jpg" are different pictures. A name without a branch gets the plain 16 x 16 square at
// the end and no error, so a name added to SkinFileNames needs a branch here too.
QImage SkinPicture(const std::string& name) {
    const QString n = Q(name);
    if (n == "Frame.bmp") return Gradient(64, 64, QColor(233, 239, 247), QColor(220, 229, 241));
    if (n == "ico_jt2.bmp") {
        QImage img = Blank(12, 12, kPaper);
        QPainter p(&img);
        Smooth(p);
        p.fillPath(Polygon({{3, 2}, {9, 6}, {3, 10}}), kBlue);
        return img;
    }
    // The name's beginning picks the button and a "2" in it picks the hover look: "TevLink2.GIF"
    // is button 1 with hover, "ShowHelp1.GIF" is button 0 without.
    if (n.startsWith("ShowHelp") || n.startsWith("TevLink"))
        return ButtonPicture(n.startsWith("TevLink") ? 1 : 0, n.contains('2'));
    if (n == "leftbg.jpg") return Gradient(200, 600, QColor(246, 249, 253), QColor(232, 239, 248));
    if (n == "bottom_sm.jpg") return Gradient(200, 48, QColor(232, 239, 248), QColor(218, 228, 243), true);
    if (n == "left_x.JPG") return Row(200, 36, QColor(244, 247, 252), false);
    if (n == "left_x2.JPG") return Row(200, 36, QColor(221, 233, 250), true);
    // The three states of a box share one size, and the border gets darker and thicker from normal
    // to active to selected, so swapping them moves nothing.
    if (n == "subFunction_Normal.bmp") return Box(128, 40, Qt::white, QColor(150, 180, 220), 1);
    if (n == "subFunction_Active.bmp") return Box(128, 40, QColor(235, 243, 253), kBlue, 1.5);
    if (n == "subFunction_Select.bmp") return Box(128, 40, QColor(212, 229, 250), kDeep, 2);
    if (n == "lctbg.jpg") return Blank(400, 300, kPaper);
    if (n == "Relation_Normal.bmp") return Box(104, 30, Qt::white, QColor(160, 200, 172), 1);
    if (n == "Relation_Active.bmp") return Box(104, 30, QColor(236, 248, 238), QColor(70, 150, 90), 1.5);
    if (n == "Relation_Select.bmp") return Box(104, 30, QColor(214, 240, 220), QColor(46, 120, 70), 2);
    if (n == "bottombg.jpg" || n == "bottom_yj.jpg") return Gradient(200, 30, QColor(244, 247, 252), QColor(228, 236, 246), true);
    if (n == "rightbg.jpg") return Gradient(200, 400, QColor(248, 250, 253), QColor(238, 243, 249));
    if (n == "report.bmp") return Row(200, 22, QColor(226, 236, 250), true);
    if (n == "Report.jpg") return Tab(QStringLiteral("报表中心"));
    if (n == "Report_cs2.jpg") return Tab(QStringLiteral("初始化向导"));
    if (n == "Report_sz2.jpg") return Tab(QStringLiteral("系统设置"));
    if (n == "Report_jc.jpg") return Tab(QStringLiteral("基础资料"));
    if (n == "Report_mk.jpg") return Tab(QStringLiteral("会员中心"));
    if (n == "Report_cshbz.jpg")
        return Card(QStringLiteral("初始化步骤"),
                    {QStringLiteral("期初库存录入"), QStringLiteral("期初应收"), QStringLiteral("期初应付"),
                     QStringLiteral("初始化数据检查"), QStringLiteral("结束初始化")},
                    true);
    if (n == "Report_szsm.jpg")
        return Card(QStringLiteral("系统设置"),
                    {QStringLiteral("用户管理"), QStringLiteral("系统维护"), QStringLiteral("上机日志"),
                     QStringLiteral("条码价签打印"), QStringLiteral("网络控制")},
                    false);
    return Blank(16, 16, kPale);
}

}  // namespace

QImage TitlePicture() {
    QImage img = Blank(1024, 120);
    QPainter p(&img);
    // The background covers all 120 rows first; everything after it is painted on top. Tab relies
    // on these same row colours for its own background.
    FillTitle(p, 1024, 0, 120);
    Smooth(p);
    // The right end: soft rings, clear of the buttons and the corner tab.
    p.setPen(QPen(QColor(255, 255, 255, 28), 18));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(760, 20), 90, 90);
    p.setPen(QPen(QColor(255, 255, 255, 18), 10));
    p.drawEllipse(QPointF(660, 120), 70, 70);
    // The mark: a shop front.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(28, 30, 60, 60), 14, 14);
    p.setBrush(kBlue);
    // Awning, body and door are layered: the blue body lies on the white square, and the white
    // door is drawn last to cut into the body.
    p.drawPath(Polygon({{38, 50}, {44, 40}, {72, 40}, {78, 50}}));
    p.drawRect(QRectF(42, 52, 32, 26));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(53, 60, 10, 18));
    // The product's name.
    p.setPen(Qt::white);
    p.setFont(Font(30, true));
    p.drawText(QRect(104, 26, 390, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TEV零售版"));
    p.setPen(QColor(205, 224, 246));
    p.setFont(Font(14));
    p.drawText(QRect(106, 66, 390, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("连锁零售管理系统 · 主控台"));
    p.fillRect(0, 119, 1024, 1, QColor(255, 255, 255, 60));
    return img;
}

QImage TopPicture() { return Tab(QStringLiteral("报表中心")); }

// Index 1 is the wider web site button; any other index gives the help button.
QImage ButtonPicture(int index, bool hover) {
    const int w = index == 1 ? 62 : 46;
    QImage img = Blank(w, 22);
    QPainter p(&img);
    Smooth(p);
    const QRectF pill(0.5, 0.5, w - 1, 21);
    if (hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
    } else {
        p.setPen(QPen(QColor(255, 255, 255, 200), 1));
        // This fill is nearly transparent, with an alpha of 40. In the GIF files it falls under
        // the encoder's limit of 128 and vanishes, while the border, with an alpha of 200, stays
        // as solid white.
        p.setBrush(QColor(255, 255, 255, 40));
    }
    // The radius is half of the pill's height of 21, which makes both ends full half circles.
    p.drawRoundedRect(pill, 10.5, 10.5);
    p.setPen(hover ? kDeep : Qt::white);
    p.setFont(Font(12, true));
    p.drawText(QRect(0, 0, w, 22), Qt::AlignCenter, index == 1 ? QStringLiteral("官方网站") : QStringLiteral("帮助"));
    return img;
}

QImage ButtonPointer() {
    QImage img = Blank(32, 32);
    QPainter p(&img);
    Smooth(p);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // The arrow's tip is at (1, 1), close to the picture's upper left corner.
    p.drawPath(Polygon({{1, 1}, {1, 17}, {5, 13}, {8, 20}, {11, 19}, {8, 12}, {13, 12}}));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(14, 14, 10, 10));
    return img;
}

// WritePictureFiles writes exactly these names, in this spelling. The ending decides the file
// format, and the whole name decides the drawing.
const std::vector<std::string>& SkinFileNames() {
    static const std::vector<std::string> names = {
        "Frame.bmp", "ico_jt2.bmp", "ShowHelp1.GIF", "ShowHelp2.GIF", "TevLink1.GIF", "TevLink2.GIF",
        "leftbg.jpg", "bottom_sm.jpg", "left_x2.JPG", "left_x.JPG", "subFunction_Normal.bmp",
        "subFunction_Active.bmp", "subFunction_Select.bmp", "lctbg.jpg", "Relation_Normal.bmp",
        "Relation_Active.bmp", "Relation_Select.bmp", "bottombg.jpg", "rightbg.jpg", "bottom_yj.jpg", "report.bmp",
        "Report.jpg", "Report_cs2.jpg", "Report_cshbz.jpg", "Report_sz2.jpg", "Report_szsm.jpg", "Report_jc.jpg",
        "Report_mk.jpg"};
    return names;
}

const std::vector<std::string>& ModulePictureNames() {
    // Built once, on the first call, from the table of marks and in its order.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const ModuleMark& m : ModuleMarks()) v.push_back(m.file);
        return v;
    }();
    return names;
}

// Makes both folders first, then writes the skin pictures, the module pictures and the icons. The
// first failure raises an error and stops the work, so files written before it stay in place.
void WritePictureFiles(const std::string& programFolder, const std::vector<IconName>& modules,
                       const std::vector<IconName>& functions) {
    const QString skin = Q(programFolder) + "/Graphics/SkinFile/";
    const QString main = Q(programFolder) + "/Graphics/MainForm/";
    for (const QString& dir : {skin, main})
        if (!QDir().mkpath(dir)) vb::Raise(75, "pagepictures", "无法建立文件夹：" + dir.toStdString());
    for (const std::string& name : SkinFileNames()) Save(SkinPicture(name), skin + Q(name), FormatOf(name));
    for (const ModuleMark& m : ModuleMarks())
        Save(ModulePicture(m.module, QString::fromUtf8(m.ch)), main + m.file, "BMP");
    // Entries without a name get no file. Icons are named by the entry alone, so two entries with
    // the same name write the same file and the later one stays.
    for (const IconName& m : modules)
        if (!m.name.empty()) Save(Mark(32, ModuleColour(m.module), FirstChar(m.caption)), main + Q(m.name) + ".ico", "ICO");
    // Functions use their module's colour, a little lighter. They share the folder with the module
    // icons and come after them, so a function named like a module replaces that module's icon.
    for (const IconName& f : functions)
        if (!f.name.empty())
            Save(Mark(32, ModuleColour(f.module).lighter(112), FirstChar(f.caption)), main + Q(f.name) + ".ico", "ICO");
}

}  // namespace console::page
