// Chinese captions must render: a font with Chinese writing must be
// installed, and two different characters must not come out as the same
// (empty or box) glyph. A machine without the font fails here.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/tests/harness.h"

using namespace ui;

namespace {

class frmCaption : public Form {
public:
    frmCaption() : Form("frmCaption") {
        Caption("库存查询表");
        ClientSize(4500, 1800);
        BackColor(0xFFFFFF);
        lblTitle = Add<Label>("lblTitle");
        lblTitle->Move(120, 120, 4200, 450);
        lblTitle->FontSize(14);
        lblTitle->Caption("库存查询");
        lblOne = Add<Label>("lblOne");
        lblOne->Move(120, 700, 600, 450);
        lblOne->FontSize(14);
        lblOne->Caption("库");
        lblTwo = Add<Label>("lblTwo");
        lblTwo->Move(900, 700, 600, 450);
        lblTwo->FontSize(14);
        lblTwo->Caption("存");
        cmdOK = Add<CommandButton>("cmdOK");
        cmdOK->Move(3000, 1300, 1080, 315);
        cmdOK->Caption("确定(&O)");
    }
    com::Ptr<Label> lblTitle, lblOne, lblTwo;
    com::Ptr<CommandButton> cmdOK;
};

int DarkPixels(const QImage& img, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128) ++n;
    return n;
}

QImage Part(const QImage& img, const Control& c) {
    QRect r = c.widget()->geometry();
    return img.copy(r);
}

TEST(ChineseText, ARealFontWithChineseWritingIsInstalled) {
    QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    ASSERT_FALSE(families.isEmpty()) << "no font with Chinese writing (install fonts-wqy-microhei)";
}

TEST(ChineseText, CaptionsRenderAsDistinctGlyphs) {
    auto f = com::New<frmCaption>();
    f->Show();
    test::Process();
    std::string path = test::Screenshot(*f, "captions");
    EXPECT_TRUE(QFile(QString::fromStdString(path)).size() > 0);
    QImage img = test::Grab(*f).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(img.isNull());

    QImage title = Part(img, *f->lblTitle);
    int dark = DarkPixels(title, title.rect());
    EXPECT_GT(dark, 60) << "the caption 库存查询 left hardly any ink";

    QImage one = Part(img, *f->lblOne);
    QImage two = Part(img, *f->lblTwo);
    int darkOne = DarkPixels(one, one.rect());
    int darkTwo = DarkPixels(two, two.rect());
    EXPECT_GT(darkOne, 15);
    EXPECT_GT(darkTwo, 15);
    EXPECT_NE(one, two) << "库 and 存 render alike: the glyphs are boxes or blank";

    // Measuring uses the same font: a Chinese text is wider than nothing and
    // about twice as wide as half of it.
    int w4 = f->TextWidth("库存查询");
    int w2 = f->TextWidth("库存");
    EXPECT_GT(w2, 0);
    EXPECT_NEAR(w4, 2 * w2, 30);
    EXPECT_GT(f->TextHeight("工作台"), 0);
    f->Unload();
}

}  // namespace
