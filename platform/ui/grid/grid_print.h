#pragma once
// The grid's printer: page setup (paper, orientation, margins in millimetres,
// page mode, print switches), ten header and ten footer slots, a note, the
// page list of the last pagination, preview and print (to a printer or to a
// PDF file).
//
// Late-bound members of Printer:
//   PageSetup, PrinterSetup (dialogs; True when confirmed), Preview,
//   Print([FileName]) (a PDF file when a name is given), Printed (the last
//   Print sent its pages), Header(i) and Footer(i) (i 0 to 9: Text
//   "left|centre|right" (one part is centred, two are left and right), Font,
//   ForeColor, BackColor), NoteText, PageMode (0 natural widths, columns
//   continue on further sheets; 1 shrunk to the page width), Switch(flag)
//   (1 ColorPrint, 2 header and footer on every page, 4 grid extended to the
//   page foot, 8 footer at the page bottom, 16 centred across, 32 centred
//   down, 64 brought-forward and carried-forward lines, 128 sheets numbered
//   one by one, 256 forced page breaks ignored, 512 no frame, 1024 no
//   horizontal lines, 2048 no vertical lines), Margin(side) (1 left, 2 top,
//   4 right, 8 bottom), SetupData (the paper, orientation and printer as a
//   byte array), PrtPage (PageCount, Page(n).VFrom / VTo).
// Keywords "&[name]" in slot texts: "&[页]" the page number and "&[总页]" the
// page count are the grid's; any other name is asked of the owner through
// Notify(3, "CustomKey", name, first data row of the page, Answer).
#include <array>
#include <vector>

#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include "platform/com/object.h"

class QDialog;
class QPainter;
class QPrinter;
class QPrintPreviewDialog;

namespace ui {
class Gridmere;
}

namespace ui::small {
class StdFont;
}

namespace ui::grid {

enum PrintSwitch : int {
    kPrintColor = 1,
    kPrintWholeHeadFoot = 2,
    kPrintGridExtend = 4,
    kPrintFooterAtBottom = 8,
    kPrintCenterHorz = 16,
    kPrintCenterVert = 32,
    kPrintCarryLines = 64,
    kPrintPhysicalPages = 128,
    kPrintIgnoreBreaks = 256,
    kPrintNoFrame = 512,
    kPrintNoHLines = 1024,
    kPrintNoVLines = 2048,
};

enum PageModes : int { kPageNatural = 0, kPageFitWidth = 1 };

// The dialogs of the printer go through the interaction service (kinds
// "PageSetup", "PrinterSetup", "PrintPreview"), so a scripted run answers
// them. A test that drives a dialog's own widgets sets a runner instead.
using DialogRunner = int (*)(QDialog& dialog);
void SetDialogRunner(DialogRunner runner);
int RunDialog(QDialog& dialog, const char* kind);

class HeadFootSlot : public com::Object {
    COM_DECLARE_MEMBERS(HeadFootSlot)
public:
    HeadFootSlot();
    ~HeadFootSlot() override;
    QString text;
    com::Ptr<small::StdFont> font;
    int32_t foreColor = 0;
    int32_t backColor = 0xFFFFFF;
};

struct PrintedPage {
    int vFrom = 0;        // first and last data row of the page
    int vTo = -1;
    int colFrom = 0;      // index into the printed columns
    int colTo = -1;
    int number = 1;       // the page number the page shows
};

class GridPrinter : public com::Object {
    COM_DECLARE_MEMBERS(GridPrinter)
public:
    explicit GridPrinter(Gridmere* grid);
    void Detach() { grid_ = nullptr; }

    // Settings.
    QString printerName;
    QPageSize paper{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::array<double, 4> margins{15, 20, 15, 20};    // left, top, right, bottom (mm)
    int pageMode = kPageNatural;
    int switches = kPrintColor | kPrintWholeHeadFoot | kPrintFooterAtBottom;
    std::array<com::Ptr<HeadFootSlot>, 10> headers;
    std::array<com::Ptr<HeadFootSlot>, 10> footers;
    QString note;
    bool printed = false;
    std::vector<PrintedPage> pages;
    int pageTotal = 0;    // the count "&[总页]" shows

    bool Switch(int flag) const { return (switches & flag) != 0; }
    void SetSwitch(int flag, bool on) { switches = on ? (switches | flag) : (switches & ~flag); }
    double& Margin(int side);

    // The paper, orientation and printer as our own settings text; applying
    // a text that cannot be read changes nothing and returns false.
    QString SettingsText() const;
    bool ApplySettingsText(const QString& text);

    // Prints to the printer, or to a PDF file when pdfFile is not empty.
    void Print(const QString& pdfFile = QString());
    void Preview();
    bool PageSetupDialog();
    bool PrinterSetupDialog();

    // Pagination and drawing on a configured printer (the preview's too).
    void Paginate(QPrinter& printer);
    void Render(QPrinter& printer);
    void Configure(QPrinter& printer) const;

private:
    struct Layout;
    class CellTexts;
    Gridmere& Grid() const;
    Layout Measure(QPrinter& printer) const;
    Layout PaginateInto(QPrinter& printer);
    void RenderPage(QPainter& p, const Layout& l, CellTexts& cellTexts, size_t index);
    // Makes the preview's page-setup button open the grid's page setup.
    void ServePreviewButtons(QPrintPreviewDialog& dialog, QPrinter& printer);
    QString Resolve(const QString& text, const PrintedPage& page, QHash<QString, QString>& asked);
    Gridmere* grid_;
};

}  // namespace ui::grid
