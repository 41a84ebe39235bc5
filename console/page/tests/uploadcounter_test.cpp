// The POS upload counter: what it reports to the frame's usage recorder, in
// which window, and how the stored last-count time moves.
#include "page_fixture.h"

using namespace pagetest;

namespace {

constexpr const char* kFlows = "R7R008R001S008S001S005";
constexpr const char* kLines = "R7R008R001S008S001S006";
constexpr const char* kTills = "R7R008R001S008S001S004";

class UploadCounterTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        Exec("delete from t_POS_Paylist");
        Exec("delete from t_POS_Salelist");
        Exec("delete from t_Pos_RegPos");
        Exec("insert into t_Pos_RegPos (FPosID, FPosNo, isdelete) values (1, '01', '0')");
        Exec("insert into t_Pos_RegPos (FPosID, FPosNo, isdelete) values (2, '02', '0')");
        Exec("insert into t_Pos_RegPos (FPosID, FPosNo, isdelete) values (3, '03', '1')");
        ShowPage();
        Mark();
    }
    void Pay(const char* flow, const char* when, const char* flag) {
        Exec(std::string("insert into t_POS_Paylist (FFlowNo, FOperDate, fremoteflag) values ('") + flow + "', '" +
             when + "', '" + flag + "')");
    }
    void Line(const char* flow, int item, const char* when, const char* flag) {
        Exec(std::string("insert into t_POS_Salelist (FFlowNo, FItemID, FOperDate, fremoteflag) values ('") + flow +
             "', " + std::to_string(item) + ", '" + when + "', '" + flag + "')");
    }
    std::string LastSendTime() {
        return Scalar("select FValue from t_Systemprofile where FCategory='IC' and FKey='LastSendTime'");
    }
    // The totals reported since the last mark, per code.
    void Mark() {
        for (const char* code : {kFlows, kLines, kTills}) base_[code] = Recorder().Total(code);
    }
    int64_t Reported(const char* code) { return Recorder().Total(code) - base_[code]; }
    ui::frame::UsageRecorder& Recorder() { return *page->dfConsole->GetUsageRecorder(); }

private:
    std::map<std::string, int64_t> base_;
};

}  // namespace

TEST_F(UploadCounterTest, CountsTheWaitingRecordsOfTheWindowAndMovesTheTimeOn) {
    Exec("update t_Systemprofile set FValue='2024-03-01 12:00:00' where FCategory='IC' and FKey='LastSendTime'");
    Pay("F1", "2024-03-01 12:00:00", "0");   // at the last count: counted then
    Pay("F2", "2024-03-02 09:00:00", "0");
    Pay("F2", "2024-03-02 09:00:00", "0");   // the same transaction paid two ways
    Pay("F3", "2024-03-03 18:30:00", "0");   // the window's end
    Pay("F4", "2024-03-03 10:00:00", "1");   // uploaded already
    Line("F1", 1, "2024-03-01 12:00:00", "0");
    Line("F2", 1, "2024-03-02 09:00:00", "0");
    Line("F2", 2, "2024-03-02 09:00:00", "0");
    Line("F3", 3, "2024-03-03 18:30:00", "0");
    Line("F4", 3, "2024-03-03 10:00:00", "1");
    Line("F5", 4, "2024-03-04 08:00:00", "0");   // after the payments' end: outside the window

    page->WriteMGLog();
    EXPECT_EQ(Reported(kFlows), 2);
    EXPECT_EQ(Reported(kLines), 3);
    EXPECT_EQ(Reported(kTills), 2);
    EXPECT_EQ(LastSendTime(), "2024-03-03 18:30:00");

    // The next count starts where this one ended.
    Mark();
    Pay("F6", "2024-03-05 08:00:00", "0");
    Line("F6", 5, "2024-03-05 08:00:00", "0");
    page->WriteMGLog();
    EXPECT_EQ(Reported(kFlows), 1);
    EXPECT_EQ(Reported(kLines), 2);   // F5's line now lies in the window
    EXPECT_EQ(Reported(kTills), 2);
    EXPECT_EQ(LastSendTime(), "2024-03-05 08:00:00");
}

TEST_F(UploadCounterTest, WithNothingWaitingOnlyTheTillsAreReported) {
    Pay("F1", "2024-03-02 09:00:00", "1");
    page->WriteMGLog();
    EXPECT_EQ(Reported(kFlows), 0);
    EXPECT_EQ(Reported(kLines), 0);
    EXPECT_EQ(Reported(kTills), 2);
    EXPECT_EQ(LastSendTime(), "1900-01-01");

    Mark();
    Exec("update t_Pos_RegPos set isdelete='1'");
    page->WriteMGLog();
    EXPECT_EQ(Reported(kTills), 0);
}

TEST_F(UploadCounterTest, WithoutAStoredTimeTheFirstCountMakesItAndLaterOnesDoNotCountAgain) {
    Exec("delete from t_Systemprofile where FCategory='IC' and FKey='LastSendTime'");
    Pay("F1", "2024-03-02 09:00:00", "0");
    Line("F1", 1, "2024-03-02 09:00:00", "0");
    page->WriteMGLog();
    EXPECT_EQ(Reported(kFlows), 1);
    EXPECT_EQ(Reported(kLines), 1);
    EXPECT_EQ(LastSendTime(), "2024-03-02 09:00:00");

    Mark();
    page->WriteMGLog();
    EXPECT_EQ(Reported(kFlows), 0);
    EXPECT_EQ(Reported(kLines), 0);
    EXPECT_EQ(Scalar("select count(*) from t_Systemprofile where FCategory='IC' and FKey='LastSendTime'"), "1");
}

TEST_F(UploadCounterTest, AStoredTimeWithAnApostropheStaysAValue) {
    Exec("update t_Systemprofile set FValue='2024-03-01'' or ''1''=''1' where FCategory='IC' and FKey='LastSendTime'");
    Pay("F1", "2024-03-02 09:00:00", "0");
    Pay("F9", "2024-03-02 08:00:00", "1");   // uploaded: counted only if the text became a condition
    page->WriteMGLog();
    // The whole text is the value a date-time is compared with; no date, it
    // fails as T-SQL fails it, and the count ends quietly with the time kept.
    EXPECT_EQ(Reported(kFlows), 0);
    EXPECT_EQ(LastSendTime(), "2024-03-01' or '1'='1");
}

TEST_F(UploadCounterTest, AFailureEndsTheCountQuietlyAndKeepsTheTime) {
    Exec("update t_Systemprofile set FValue='2024-03-01 00:00:00' where FCategory='IC' and FKey='LastSendTime'");
    Pay("F1", "2024-03-02 09:00:00", "0");
    Exec("drop table t_POS_Salelist");
    page->WriteMGLog();   // no message: the script would fail the test
    EXPECT_EQ(Reported(kFlows), 1);   // reported before the failure
    EXPECT_EQ(Reported(kTills), 0);
    EXPECT_EQ(LastSendTime(), "2024-03-01 00:00:00");
}
