// The report window's property-string collection, the registry rows of a
// custom report, and the title panel built from a report's title lines.
#include <gtest/gtest.h>

#include "platform/ado/ado.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"
#include "platform/ui/tests/harness.h"
#include "stock_data/tests/stockfixture.h"
#include "viewer/window/frmreportdata.h"
#include "viewer/window/tests/fakereport.h"

namespace viewer {
// Calls methods on a fresh report window object that is never opened on a report. Parsing a
// property string fills mColConnect, and the assertions read that collection back, so one window
// shows that a later parse starts from an empty collection. The registry lookups take their
// connection from the test, which lets the same method run against the demo database and against a
// connection that was never opened.
struct ReportDataProbe;
}

namespace {

using com::Variant;
using viewer::frmReportData;
using viewertest::Dict;
using viewertest::FakeReport;
using viewertest::Vec;

TEST(ParseConnectProps, ItemsWithAndWithoutBraces) {
    auto f = com::New<frmReportData>();
    EXPECT_TRUE(f->ParseConnectProps("A=1;B={x;y};C=3"));
    EXPECT_EQ(f->mColConnect.Count(), 3);
    EXPECT_EQ(f->mColConnect.Item("A"), "1");
    EXPECT_EQ(f->mColConnect.Item("b"), "x;y");   // keys ignore case
    EXPECT_EQ(f->mColConnect.Item("C"), "3");

    // Spaces around keys, equals signs and values are dropped, and the outer braces go too. The
    // semicolon inside them stays, so the braced value is one item and not two.
    EXPECT_TRUE(f->ParseConnectProps(" ConnectString = { Provider=SQLite;Data Source=a.db } ; UserName = 张三 ;SubID=lsbhtzd"));
    EXPECT_EQ(f->mColConnect.Item("ConnectString"), "Provider=SQLite;Data Source=a.db");
    EXPECT_EQ(f->mColConnect.Item("UserName"), "张三");
    EXPECT_EQ(f->mColConnect.Item("SubID"), "lsbhtzd");
    EXPECT_EQ(f->mColConnect.Count(), 3);   // the earlier items are gone

    EXPECT_TRUE(f->ParseConnectProps(""));
    EXPECT_EQ(f->mColConnect.Count(), 0);
}

TEST(ParseConnectProps, RepeatedKeyFailsAndKeepsTheItemsBefore) {
    auto f = com::New<frmReportData>();
    try {
        // Key a equals A when case is ignored, so the third item raises 457. Items are stored as
        // they are parsed: A and B are already in, and D is not reached.
        f->ParseConnectProps("A=1;B=2;a=3;D=4");
        FAIL() << "a repeated key must fail";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 457);
    }
    EXPECT_EQ(f->mColConnect.Count(), 2);
    EXPECT_FALSE(f->mColConnect.Exists("D"));
}

TEST(GetCustomReportRow, DemoRegistryRow) {
    stocktest::Session session;
    auto cn = session.Db();
    auto f = com::New<frmReportData>();
    auto rs = f->GetCustomReportRow(*cn, "QEL_STORESALES");
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Value("FProcedure").Str(), "VOSKReportEngine.rptX/QEL_STORESALES");
    EXPECT_EQ(rs->Value("FObjectType").ToLong(), 81);
    EXPECT_EQ(rs->Value("FObjectID").ToLong(), 1);
    EXPECT_EQ(rs->Value("FInterID").ToLong(), 1);
    EXPECT_EQ(rs->FieldCount(), 17);
    // Detached: the rows stay readable without the connection.
    EXPECT_TRUE(rs->ActiveConnection() == nullptr);
    cn->Close();
    EXPECT_EQ(rs->Value("FRptProperty").ToLong(), 1);
}

TEST(GetCustomReportRow, KeyWithApostropheIsAValue) {
    stocktest::Session session;
    auto cn = session.Db();
    auto f = com::New<frmReportData>();
    // The whole text is compared as one key. Spliced into the SQL, its quotes would make the
    // condition true for rows with other keys, and the count would not be 0.
    EXPECT_EQ(f->GetCustomReportRow(*cn, "X' OR '1'='1")->RecordCount(), 0);
    EXPECT_EQ(f->GetCustomReportRow(*cn, "NO_SUCH_KEY")->RecordCount(), 0);
}

TEST(GetCustomReportRow, ErrorsReachTheCaller) {
    // The connection is created but not opened, so the query must raise instead of returning an
    // empty record set.
    auto cn = com::New<ado::Connection>();
    auto f = com::New<frmReportData>();
    EXPECT_THROW(f->GetCustomReportRow(*cn, "QEL_STORESALES"), vb::Error);
}

}  // namespace
