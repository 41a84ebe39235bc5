// VB's value rules: conversions, arithmetic, comparison, errors.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "platform/com/tests/raised.h"
#include "platform/vb/convert.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/variant.h"

using vb::Variant;

namespace {

Variant Str(const char* s) { return Variant(s); }
Variant Date(int y, int m, int d) { return Variant(vb::DateSerial(y, m, d)); }

}  // namespace

TEST(VbConvert, CLngAndCIntRoundHalfToEven) {
    struct Case { Variant in; int32_t lng; };
    const std::vector<Case> cases = {
        {Str("2.5"), 2}, {Str("3.5"), 4}, {Str("-2.5"), -2}, {Str("-3.5"), -4},
        {Variant(0.5), 0}, {Variant(1.5), 2}, {Variant(2.4999), 2}, {Variant(2.5001), 3},
        {Str(" 12 "), 12}, {Str("1,234"), 1234}, {Str("&H10"), 16}, {Str("1e3"), 1000},
        {Variant(true), -1}, {Variant(false), 0}, {Variant(), 0},
        {Variant(vb::Currency{25000}), 2}, {Variant(vb::Currency{35000}), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.Str("<?>"));
        EXPECT_EQ(vb::CLng(c.in), c.lng);
        EXPECT_EQ(vb::CInt(c.in), c.lng);
    }
}

TEST(VbConvert, RangeAndTypeErrors) {
    struct Case { std::function<void()> f; int err; };
    const std::vector<Case> cases = {
        {[] { vb::CInt(Variant(32768)); }, 6},
        {[] { vb::CInt(Variant(-32769)); }, 6},
        {[] { vb::CInt(Variant(32767.5)); }, 6},
        {[] { vb::CInt(Variant(-32768)); }, 0},
        {[] { vb::CInt(Str("32768")); }, 6},
        {[] { vb::CLng(Variant(2147483648.0)); }, 6},
        {[] { vb::CLng(Variant(-2147483648.0)); }, 0},
        {[] { vb::CByte(Variant(256)); }, 6},
        {[] { vb::CByte(Variant(-1)); }, 6},
        {[] { vb::CLng(Str("abc")); }, 13},
        {[] { vb::CLng(Str("")); }, 13},
        {[] { vb::CDbl(Str("1.2.3")); }, 13},
        {[] { vb::CDbl(Str("3abc")); }, 13},
        {[] { vb::CBool(Str("abc")); }, 13},
        {[] { vb::CDate(Str("2024-02-30")); }, 13},
        {[] { vb::CDate(Str("hello")); }, 13},
        {[] { vb::CStr(Variant::Null()); }, 94},
        {[] { vb::CLng(Variant::Null()); }, 94},
        {[] { vb::CBool(Variant::Null()); }, 94},
        {[] { vb::CDate(Variant::Null()); }, 94},
        {[] { vb::CDbl(Variant::Null()); }, 94},
        {[] { vb::CCur(Variant(1e300)); }, 6},
        {[] { vb::CSng(Variant(1e300)); }, 6},
        {[] { vb::CLng(Variant(vb::Array())); }, 13},
        {[] { vb::CDate(Variant(1e12)); }, 6},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ErrorOf(cases[i].f), cases[i].err);
    }
}

TEST(VbConvert, ToStringFollowsVb) {
    struct Case { Variant in; std::string text; };
    const std::vector<Case> cases = {
        {Variant(true), "True"}, {Variant(false), "False"}, {Variant(), ""},
        {Variant(0.1 + 0.2), "0.3"}, {Variant(1234.5), "1234.5"}, {Variant(-0.0), "0"},
        {Variant(1e15), "1E+15"}, {Variant(0.00001), "1E-05"}, {Variant(123456789012345.0), "123456789012345"},
        {Variant(0.5f), "0.5"}, {Variant(1.1f), "1.1"},
        {Variant(vb::Currency{12345000}), "1234.5"}, {Variant(vb::Currency{-5}), "-0.0005"},
        {Variant::Integer(-7), "-7"}, {Variant::Byte(200), "200"},
        {Date(2024, 3, 5), "2024/3/5"},
        {Variant(vb::DateTime{vb::DateSerial(2024, 3, 5).serial + (10 * 3600 + 20 * 60 + 30) / 86400.0}), "2024/3/5 10:20:30"},
        {Variant(vb::TimeSerial(9, 5, 7)), "9:05:07"},
        {Variant(vb::DateTime{0}), "0:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(vb::CStr(c.in), c.text);
}

TEST(VbConvert, CBoolAndVal) {
    EXPECT_TRUE(vb::CBool(Str("True")));
    EXPECT_TRUE(vb::CBool(Str("true")));
    EXPECT_FALSE(vb::CBool(Str("False")));
    EXPECT_TRUE(vb::CBool(Str("-1")));
    EXPECT_FALSE(vb::CBool(Str("0")));
    EXPECT_TRUE(vb::CBool(Variant(0.1)));
    EXPECT_FALSE(vb::CBool(Variant()));

    struct Case { const char* in; double val; };
    const std::vector<Case> cases = {
        {"3abc", 3}, {" 1 2", 12}, {"&H10", 16}, {"&HFFFF", -1}, {"&O17", 15},
        {"", 0}, {"abc", 0}, {"-1.5e2x", -150}, {"1e", 1}, {"1,234", 1}, {".5", 0.5}, {"12D2", 1200},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(vb::Val(std::string_view(c.in)), c.val) << c.in;
    EXPECT_EQ(ErrorOf([] { vb::Val(Variant::Null()); }), 94);
}

TEST(VbConvert, IsNumericIsDateTypeName) {
    EXPECT_TRUE(vb::IsNumeric(Str("1e3")));
    EXPECT_TRUE(vb::IsNumeric(Str(" -12.5 ")));
    EXPECT_TRUE(vb::IsNumeric(Variant()));
    EXPECT_TRUE(vb::IsNumeric(Variant(true)));
    EXPECT_FALSE(vb::IsNumeric(Str("")));
    EXPECT_FALSE(vb::IsNumeric(Str("12a")));
    EXPECT_FALSE(vb::IsNumeric(Variant::Null()));
    EXPECT_FALSE(vb::IsNumeric(Date(2024, 1, 1)));

    EXPECT_TRUE(vb::IsDate(Str("2024-03-05")));
    EXPECT_TRUE(vb::IsDate(Str("2024/3/5 10:20")));
    EXPECT_FALSE(vb::IsDate(Str("2024-13-01")));
    EXPECT_FALSE(vb::IsDate(Str("45000")));

    EXPECT_EQ(vb::TypeName(Variant(1)), "Long");
    EXPECT_EQ(vb::TypeName(Variant::Integer(1)), "Integer");
    EXPECT_EQ(vb::TypeName(Variant::Null()), "Null");
    EXPECT_EQ(vb::TypeName(Variant::Nothing()), "Nothing");
    EXPECT_EQ(vb::TypeName(Variant(vb::Array({Variant(1)}))), "Variant()");
    EXPECT_EQ(vb::VarType(Variant(vb::Array())), vb::vbArray | vb::vbVariant);
}

TEST(VbConvert, CDateReadsTheSystemsDateTexts) {
    const double day = vb::DateSerial(2024, 3, 5).serial;
    EXPECT_EQ(vb::CDate(Str("2024-03-05")).serial, day);
    EXPECT_EQ(vb::CDate(Str("2024/3/5")).serial, day);
    EXPECT_EQ(vb::CDate(Str("2024年3月5日")).serial, day);
    EXPECT_EQ(vb::CDate(Str("3/5/2024")).serial, day);
    EXPECT_DOUBLE_EQ(vb::CDate(Str("2024-03-05 10:20:30")).serial, day + (10 * 3600 + 20 * 60 + 30) / 86400.0);
    EXPECT_DOUBLE_EQ(vb::CDate(Str("2024-03-05 10:20 PM")).serial, day + (22 * 3600 + 20 * 60) / 86400.0);
    EXPECT_EQ(vb::CDate(Str("1899-12-30")).serial, 0);
    EXPECT_EQ(vb::CDate(Variant(45000)).serial, 45000);
    // A date text goes back to the same date.
    EXPECT_EQ(vb::CDate(Variant(vb::CStr(vb::CDate(Str("2024-12-31 23:59:59"))))).serial,
              vb::CDate(Str("2024-12-31 23:59:59")).serial);
}

TEST(VbArith, NullEmptyAndText) {
    EXPECT_TRUE(vb::Add(Variant::Null(), Variant(1)).IsNull());
    EXPECT_TRUE(vb::Add(Str("a"), Variant::Null()).IsNull());
    EXPECT_TRUE(vb::Mul(Variant::Null(), Variant(0)).IsNull());
    EXPECT_TRUE(vb::Neg(Variant::Null()).IsNull());
    EXPECT_EQ(vb::Concat(Variant::Null(), Str("a")).RawString(), "a");
    EXPECT_EQ(vb::Concat(Str("a"), Variant::Null()).RawString(), "a");
    EXPECT_TRUE(vb::Concat(Variant::Null(), Variant::Null()).IsNull());
    EXPECT_EQ(vb::Concat(Variant(1.5), Variant(true)).RawString(), "1.5True");

    EXPECT_EQ(vb::Add(Str("1"), Str("2")).RawString(), "12");
    Variant three = vb::Add(Str("1"), Variant(2));
    EXPECT_EQ(three.Type(), vb::vbDouble);
    EXPECT_EQ(three.RawDouble(), 3);
    EXPECT_EQ(ErrorOf([] { vb::Add(Str("a"), Variant(2)); }), 13);
    EXPECT_EQ(vb::Add(Variant(), Str("x")).RawString(), "x");
    EXPECT_EQ(vb::Add(Variant(), Variant()).Type(), vb::vbInteger);

    // True is -1 in arithmetic.
    Variant t = vb::Add(Variant(true), Variant(0));
    EXPECT_EQ(vb::CLng(t), -1);
    EXPECT_EQ(vb::CLng(vb::Add(Variant(true), Variant(true))), -2);
    EXPECT_EQ(vb::Add(Variant(true), Variant(true)).Type(), vb::vbInteger);
}

TEST(VbArith, TypesWidenAndErrorsRaise) {
    Variant big = vb::Add(Variant::Integer(32767), Variant::Integer(1));
    EXPECT_EQ(big.Type(), vb::vbLong);
    EXPECT_EQ(big.RawLong(), 32768);
    Variant huge = vb::Mul(Variant(2147483647), Variant(2));
    EXPECT_EQ(huge.Type(), vb::vbDouble);
    EXPECT_EQ(huge.RawDouble(), 4294967294.0);
    EXPECT_EQ(vb::Sub(Variant::Byte(1), Variant::Byte(2)).Type(), vb::vbInteger);

    EXPECT_EQ(vb::Div(Variant(7), Variant(2)).RawDouble(), 3.5);
    EXPECT_EQ(ErrorOf([] { vb::Div(Variant(1), Variant(0)); }), 11);
    EXPECT_EQ(ErrorOf([] { vb::Div(Variant(0), Variant(0)); }), 6);
    EXPECT_EQ(ErrorOf([] { vb::IntDiv(Variant(1), Variant(0)); }), 11);
    EXPECT_EQ(ErrorOf([] { vb::Mod(Variant(1), Variant(0.4)); }), 11);   // 0.4 rounds to 0
    EXPECT_EQ(vb::IntDiv(Variant(7), Variant(2)).RawLong(), 3);
    EXPECT_EQ(vb::IntDiv(Variant(-7), Variant(2)).RawLong(), -3);
    EXPECT_EQ(vb::Mod(Variant(-7), Variant(3)).RawLong(), -1);
    EXPECT_EQ(vb::Mod(Variant(7.5), Variant(3)).RawLong(), 2);          // 7.5 rounds to 8
    EXPECT_EQ(ErrorOf([] { vb::Mul(Variant(1e300), Variant(1e300)); }), 6);

    Variant c = vb::Mul(Variant(vb::Currency{15000}), Variant(vb::Currency{15000}));
    EXPECT_EQ(c.Type(), vb::vbCurrency);
    EXPECT_EQ(c.RawCurrency(), 22500);
    EXPECT_EQ(vb::Add(Variant(vb::Currency{1}), Variant(0.5)).Type(), vb::vbCurrency);

    Variant neg = vb::Neg(Variant::Integer(-32768));
    EXPECT_EQ(neg.Type(), vb::vbLong);
    EXPECT_EQ(neg.RawLong(), 32768);
}

TEST(VbArith, DatesAddAndSubtract) {
    Variant d = Date(2024, 1, 31);
    Variant next = vb::Add(d, Variant(1));
    EXPECT_EQ(next.Type(), vb::vbDate);
    EXPECT_EQ(vb::CStr(next), "2024/2/1");
    Variant diff = vb::Sub(Date(2024, 3, 1), Date(2024, 2, 1));
    EXPECT_EQ(diff.Type(), vb::vbDouble);
    EXPECT_EQ(diff.RawDouble(), 29);
    EXPECT_EQ(vb::Sub(d, Variant(31)).Type(), vb::vbDate);
}

TEST(VbCompare, NumbersTextNullAndCase) {
    struct Case { Variant a, b; int cmp; };
    const std::vector<Case> cases = {
        {Variant(2), Variant(10), -1},
        {Str("2"), Str("10"), 1},               // text compares as text
        {Str("10"), Variant(9), 1},             // numeric text against a number: by value
        {Variant(9), Str("10"), -1},
        {Variant(1), Str("1.0"), 0},
        {Variant(5), Str("abc"), -1},           // a number sorts before other text
        {Variant(true), Variant(-1), 0},
        {Variant(), Variant(0), 0},
        {Variant(), Str(""), 0},
        {Str("a"), Str("B"), 1},                // binary: "a" > "B"
        {Variant(0.1 + 0.2), Variant(0.3), 1},  // no tolerance, as VB
        {Date(2024, 3, 5), Str("2024-03-05"), 0},
        {Variant(vb::Currency{10000}), Variant(1), 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vb::Compare(cases[i].a, cases[i].b), cases[i].cmp);
    }
    EXPECT_EQ(vb::Compare(Str("a"), Str("A"), true), 0);
    EXPECT_EQ(vb::Compare(Variant::Null(), Variant(1)), 2);
    EXPECT_TRUE(vb::Eq(Variant::Null(), Variant::Null()).IsNull());
    EXPECT_TRUE(vb::Eq(Str("3"), Variant(3)).RawBool());
    EXPECT_EQ(ErrorOf([] { vb::Same(Variant(1), Variant::Nothing()); }), 424);
    EXPECT_TRUE(vb::Same(Variant::Nothing(), Variant::Nothing()));
}

TEST(VbVariant, CopyMoveAndLenientReaders) {
    Variant s = Str("a fairly long text that does not fit the small buffer");
    Variant copy = s;
    Variant moved = std::move(s);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(copy.RawString(), moved.RawString());
    copy = Variant(5);
    EXPECT_EQ(copy.Type(), vb::vbLong);
    EXPECT_EQ(copy.RawString(), "");
    copy = moved;
    EXPECT_EQ(copy.RawString(), moved.RawString());

    EXPECT_EQ(Variant(5000000000LL).Type(), vb::vbDouble);
    EXPECT_EQ(Variant(5L).Type(), vb::vbLong);
    EXPECT_EQ(Variant(size_t(12)).RawLong(), 12);
    EXPECT_EQ(Variant(uint64_t(1) << 40).RawDouble(), 1099511627776.0);

    EXPECT_EQ(Variant::Null().Str("-"), "-");
    EXPECT_EQ(Variant::Null().Lng(7), 7);
    EXPECT_EQ(Variant().Dbl(1.5), 1.5);
    EXPECT_TRUE(Variant::Null().Bool(true));
    EXPECT_EQ(Str("42").Lng(), 42);
    EXPECT_EQ(ErrorOf([] { Str("x").Lng(); }), 13);

    EXPECT_TRUE(Variant::Missing().IsMissing());
    EXPECT_FALSE(Variant::ErrorValue(5).IsMissing());
    EXPECT_TRUE(Variant::Nothing().IsNothing());
}

TEST(VbArray, BoundsCopyAndRedim) {
    vb::Array a({Variant(1), Variant(2), Variant(3)}, 1);
    EXPECT_EQ(a.LBound(), 1);
    EXPECT_EQ(a.UBound(), 3);
    EXPECT_EQ(a[3].RawLong(), 3);
    EXPECT_EQ(ErrorOf([&] { a[0]; }), 9);
    EXPECT_EQ(ErrorOf([&] { a.UBound(2); }), 9);

    Variant v(a);
    Variant w = v;                     // arrays copy by value
    w.RawArray()[1] = Variant(9);
    EXPECT_EQ(v.RawArray()[1].RawLong(), 1);

    // An element assigned over the array that holds it.
    Variant holder(vb::Array({Variant("a text long enough to live on the heap"), Variant(2)}));
    holder = holder.RawArray()[0];
    EXPECT_EQ(holder.RawString(), "a text long enough to live on the heap");
    Variant numbers(vb::Array({Variant(7)}));
    numbers = std::move(numbers.RawArray()[0]);
    EXPECT_EQ(numbers.RawLong(), 7);

    vb::Array m({{0, 1}, {1, 3}});
    m.At({1, 3}) = Variant(13);
    m.Redim(1, 4, true);               // last dimension grows, elements stay
    EXPECT_EQ(m.At({1, 3}).RawLong(), 13);
    EXPECT_TRUE(m.At({1, 4}).IsEmpty());
    EXPECT_EQ(ErrorOf([&] { m.At({1}); }), 9);

    a.Redim(0, 4, true);
    EXPECT_EQ(a[0].RawLong(), 1);
    a.Redim(0, -1, false);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.UBound(), -1);
}

TEST(VbError, MessagesAreTheChineseRuntimes) {
    const std::pair<int, const char*> cases[] = {
        {429, "ActiveX 部件不能创建对象"}, {9, "下标越界"}, {13, "类型不匹配"},
        {5, "无效的过程调用或参数"}, {6, "溢出"}, {11, "除数为零"},
        {91, "对象变量或 With 块变量未设置"}, {94, "无效使用 Null"}, {438, "对象不支持该属性或方法"},
        {53, "文件未找到"}, {70, "没有权限"}, {75, "路径/文件访问错误"},
        {65000, "应用程序定义或对象定义错误"},
    };
    for (const auto& [number, text] : cases) {
        EXPECT_EQ(vb::ErrorText(number), text) << number;
        try {
            vb::Raise(number);
            ADD_FAILURE() << number;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Description(), text) << number;
        }
    }
    EXPECT_EQ(vb::ErrorText(0), "");
}

TEST(VbError, RaiseStepRunnerTryRun) {
    try {
        vb::Raise(13);
        FAIL();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 13);
        EXPECT_EQ(e.Description(), "类型不匹配");
    }
    // Re-raising keeps number, source and description.
    vb::Error kept = vb::TryRun([] {
        try {
            vb::Raise(1001, "Stock", "库存不足");
        } catch (const vb::Error&) {
            throw;
        }
    });
    EXPECT_EQ(kept.Number(), 1001);
    EXPECT_EQ(kept.Source(), "Stock");
    EXPECT_EQ(kept.Description(), "库存不足");

    vb::StepRunner run;
    std::vector<int> done;
    EXPECT_TRUE(run.Step([&] { done.push_back(1); }));
    EXPECT_FALSE(run.Step([&] { vb::CLng(Str("x")); done.push_back(2); }));
    EXPECT_TRUE(run.Step([&] { done.push_back(3); }));
    EXPECT_EQ(done, (std::vector<int>{1, 3}));
    EXPECT_TRUE(run.Err().failed());
    EXPECT_EQ(run.Err().last.Number(), 13);
    run.Err().Clear();
    EXPECT_FALSE(run.Err().failed());

    int reached = 0;
    vb::Error first = vb::TryRun([&] {
        reached = 1;
        throw std::runtime_error("disk gone");
        reached = 2;
    });
    EXPECT_EQ(reached, 1);
    EXPECT_NE(first.Number(), 0);
    EXPECT_EQ(first.Description(), "disk gone");
    EXPECT_EQ(vb::TryRun([] {}).Number(), 0);
    EXPECT_EQ(vb::TryRun([] { throw std::bad_alloc(); }).Number(), 7);
}
