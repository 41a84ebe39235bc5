// MenuToolTag read back: the tags the builders write split into the call
// dictionary under the dispatcher's keys, for tags of eight to ten fields.
#include <gtest/gtest.h>

#include "console/menutooltag.h"
#include "console/tests/menus_fixture.h"
#include "platform/com/tests/raised.h"

using namespace menus_test;
namespace Tag = console::MenuToolTag;

namespace {

// The dictionary's keys and items as "key=item" in order; Booleans as True/False.
std::vector<std::string> Entries(trellis::Dictionary& d) {
    std::vector<std::string> v;
    for (int i = 1; i <= d.Count(); ++i) {
        const vb::Variant& item = d.ItemAt(i);
        v.push_back(d.Key(i) + "=" + (item.Type() == vb::vbBoolean ? (item.RawBool() ? "True" : "False") : item.Str()));
    }
    return v;
}

struct TagCase {
    const char* what;
    const char* tag;
    bool canRunWritten;
    std::vector<std::string> entries;
};

TEST(MenuToolTagRead, SplitsIntoTheDispatchersKeys) {
    const TagCase cases[] = {
        {"ten fields of a function tool",
         "1000063,Init_Stock,期初库存录入,5,0,0,Init_Stock,QELDemo.BizApp,期初库存录入.htm,True",
         true,
         {"FUNCID=1000063", "OTHERPARAM=Init_Stock", "FFuncName=期初库存录入", "FSubSystemID=5", "FFlag=0",
          "FInterID=0", "FClassParam=Init_Stock", "FClassName=QELDemo.BizApp", "FHelpTitle=期初库存录入.htm",
          "FCanRunInInit=True"}},
        {"ten fields ending in 0", "1,P,F,0,0,0,P,C.A,,0", true,
         {"FUNCID=1", "OTHERPARAM=P", "FFuncName=F", "FSubSystemID=0", "FFlag=0", "FInterID=0", "FClassParam=P",
          "FClassName=C.A", "FHelpTitle=", "FCanRunInInit=False"}},
        {"nine fields of a base-data tool", "1000001,4#1,商品档案,0,0,0,4#1,QELBaseSys.Application,商品档案.htm", false,
         {"FUNCID=1000001", "OTHERPARAM=4#1", "FFuncName=商品档案", "FSubSystemID=0", "FFlag=0", "FInterID=0",
          "FClassParam=4#1", "FClassName=QELBaseSys.Application", "FHelpTitle=商品档案.htm"}},
        {"nine fields with 5, 6 and 9 empty", "200210,RptList,序时簿中心,0,,,RptList,QELDemo.BizApp,", false,
         {"FUNCID=200210", "OTHERPARAM=RptList", "FFuncName=序时簿中心", "FSubSystemID=0", "FClassParam=RptList",
          "FClassName=QELDemo.BizApp", "FHelpTitle="}},
        {"eight fields", "211703,Opt21103,业务期末结账,0,0,0,Opt21103,PAZStock.Application", false,
         {"FUNCID=211703", "OTHERPARAM=Opt21103", "FFuncName=业务期末结账", "FSubSystemID=0", "FFlag=0", "FInterID=0",
          "FClassParam=Opt21103", "FClassName=PAZStock.Application"}},
        {"eleven fields lose FCanRunInInit", "1,P,F,0,0,0,P,C.A,H,True,extra", false,
         {"FUNCID=1", "OTHERPARAM=P", "FFuncName=F", "FSubSystemID=0", "FFlag=0", "FInterID=0", "FClassParam=P",
          "FClassName=C.A", "FHelpTitle=H"}},
        {"a tenth field that is no Boolean", "1,P,F,0,0,0,P,C.A,H,maybe", false,
         {"FUNCID=1", "OTHERPARAM=P", "FFuncName=F", "FSubSystemID=0", "FFlag=0", "FInterID=0", "FClassParam=P",
          "FClassName=C.A", "FHelpTitle=H"}},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = trellis::Dictionary::New();
        EXPECT_EQ(Tag::WriteCallParams(*d, c.tag), c.canRunWritten);
        EXPECT_EQ(Entries(*d), c.entries);
    }
}

TEST(MenuToolTagRead, FewerThanEightFieldsIsAnError) {
    auto d = trellis::Dictionary::New();
    EXPECT_EQ(ErrorOf([&] { Tag::WriteCallParams(*d, "1,P,F,0,0,0,P"); }), vb::errSubscript);
    EXPECT_EQ(ErrorOf([&] { Tag::WriteCallParams(*d, "mnuReportCenter"); }), vb::errSubscript);
}

TEST(MenuToolTagRead, SplitKeepsEmptyPieces) {
    EXPECT_EQ(Tag::Split(""), (std::vector<std::string>{""}));
    EXPECT_EQ(Tag::Split("a,,b,"), (std::vector<std::string>{"a", "", "b", ""}));
}

TEST_F(MenusTest, EveryTagTheBuildersWriteSplitsBackIntoItsFunction) {
    ui::test::Script script;
    Load(HeadOffice());
    int tags = 0;
    for (const auto& band : bar_->GetBands()->items()) {
        for (const auto& t : band->GetTools()->items()) {
            std::string tag = t->Tag().Str();
            // The designed tools carry tags of the form's design, of no function row.
            if (tag.empty() || tag == "mnuReportCenter" || t->Name() == "mnuReportList") continue;
            SCOPED_TRACE(band->Name() + " " + t->Name() + " " + tag);
            ++tags;
            auto d = trellis::Dictionary::New();
            const bool tenFields = Tag::Split(tag).size() == 10;
            EXPECT_EQ(Tag::WriteCallParams(*d, tag), tenFields);
            // The function's own number and component come back.
            auto rs = ado::Query(*cn_, "SELECT FClassName, FClassParam FROM t_MF_FuncInfo WHERE FDetailFuncID = ?",
                                 {d->Item("FUNCID").ToLong()});
            ASSERT_FALSE(rs->Eof());
            EXPECT_EQ(d->Item("FClassName").Str(), rs->Value(0).Str());
            EXPECT_EQ(d->Item("OTHERPARAM").Str(), rs->Value(1).Str());
            EXPECT_EQ(d->Item("FClassParam").Str(), rs->Value(1).Str());
            if (tenFields) {
                EXPECT_TRUE(d->Item("FCanRunInInit").ToBool());
            }
        }
    }
    EXPECT_GT(tags, 150);
}

}  // namespace
