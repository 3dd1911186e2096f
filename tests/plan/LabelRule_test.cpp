// What a unit's label may be (the one rule of the command line and the test window), and the
// file names a label, bench or operator helps make.
#include "plan/TLabelRule.h"
#include "plan/TestPlan.h"
#include "tests/support/TempIniFile.h"

#include <gtest/gtest.h>

namespace {

struct LabelCase {
    const char* Name;
    QString Label;
    const char* Refused; // in the refusal; nullptr: accepted
};

QString Repeat(const QString& s, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(LabelRule, DefaultRuleTakesPrintableLabelsUpTo64Characters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    const LabelCase cases[] = {
        {"serial", "SN123456", nullptr},
        {"inner space", "SN 7", nullptr},
        {"one character", "A", nullptr},
        {"64 characters", QString(64, u'x'), nullptr},
        {"64 characters beyond the BMP", Repeat(emoji, 64), nullptr},
        {"Chinese", QString::fromUtf8("序列号-7"), nullptr},
        {"combining accent", QString::fromUtf8("e\xCC\x81"), nullptr},
        {"slash (made safe in file names)", "SN/9", nullptr},
        {"a dot", ".", nullptr},
        {"formula-like (made harmless in CSV)", "=1+1", nullptr},
        {"negative number", "-5", nullptr},
        {"empty", "", "标签为空"},
        {"65 characters", QString(65, u'x'), "65"},
        {"10000 characters", QString(10000, u'x'), "10000"},
        {"65 characters beyond the BMP", Repeat(emoji, 65), "65"},
        {"no-break space only", QString::fromUtf8("\xC2\xA0"), "空白"},
        {"ideographic spaces only", QString::fromUtf8("\xE3\x80\x80\xE3\x80\x80"), "空白"},
        {"line break", "SN\n1", "U+000A"},
        {"tab", "SN\t1", "U+0009"},
        {"carriage return at the end", "SN1\r", "U+000D"},
        {"delete", "SN\x7f", "U+007F"},
        {"next line", QString::fromUtf8("SN\xC2\x85"), "U+0085"},
        {"right-to-left override", QString::fromUtf8("abc\xE2\x80\xAE" "def"), "U+202E"},
        {"left-to-right isolate", QString::fromUtf8("\xE2\x81\xA6SN1\xE2\x81\xA9"), "U+2066"},
        {"zero-width space", QString::fromUtf8("SN\xE2\x80\x8B" "1"), "U+200B"},
        {"byte-order mark", QChar(0xFEFF) + QString("SN1"), "U+FEFF"}, // fromUtf8 would drop it
        {"line separator", QString::fromUtf8("SN\xE2\x80\xA8"), "U+2028"},
        {"private use", QString::fromUtf8("\xEE\x80\x80"), "U+E000"},
        {"unassigned", QString(QChar(0x0378)), "U+0378"},
        {"lone surrogate", QString(QChar(0xD800)) + "x", "U+D800"},
        {"unreadable character", QString::fromUtf8("SN\xEF\xBF\xBD"), "U+FFFD"},
    };
    const std::optional<TLabelRule> rule = TLabelRule::Make({}, nullptr);
    ASSERT_TRUE(rule);
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString why = rule->Refusal(c.Label);
        if (!c.Refused) {
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        } else {
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.Refused))) << why.toStdString();
        }
    }
    // Where the character stands, counted in characters.
    EXPECT_TRUE(rule->Refusal(Repeat(emoji, 3) + "\n").contains("4")) << rule->Refusal(Repeat(emoji, 3) + "\n").toStdString();
}

TEST(LabelRule, OnlyOrdinarySpacesAroundTheLabelAreDropped)
{
    EXPECT_EQ(TLabelRule::Tidy("  SN1 "), "SN1");
    EXPECT_EQ(TLabelRule::Tidy("   "), "");
    EXPECT_EQ(TLabelRule::Tidy("\tSN1\n"), "\tSN1\n"); // refused, not quietly cut
    EXPECT_EQ(TLabelRule::Tidy("S N"), "S N");
}

TEST(LabelRule, PatternMustMatchTheWholeLabelAndNeverWidensTheRule)
{
    const struct {
        const char* Pattern;
        QString Label;
        bool Taken;
    } cases[] = {
        {"^SN[0-9]{6}$", "SN123456", true},
        {"^SN[0-9]{6}$", "SN12345", false},
        {"^SN[0-9]{6}$", "xSN123456", false},
        {"SN[0-9]{6}", "SN1234567", false}, // whole label even without anchors
        {"SN[0-9]{6}", "SN123456", true},
        {"\\p{Han}+", QString::fromUtf8("序列"), true},
        {"SN\\s[0-9]", "SN\n1", false},        // the default rule still holds
        {".{1,100}", QString(65, u'x'), false}, // and so does its length
        {"", "anything", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Pattern) + " " + c.Label.toStdString());
        QString why;
        const std::optional<TLabelRule> rule = TLabelRule::Make(c.Pattern, &why);
        ASSERT_TRUE(rule) << why.toStdString();
        const QString refused = rule->Refusal(c.Label);
        EXPECT_EQ(refused.isEmpty(), c.Taken) << refused.toStdString();
        if (!c.Taken && c.Label.size() < 20 && !c.Label.contains(u'\n'))
            EXPECT_TRUE(refused.contains(c.Pattern)) << refused.toStdString();
    }
    QString why;
    EXPECT_FALSE(TLabelRule::Make("^SN[0-9", &why));
    EXPECT_TRUE(why.contains("^SN[0-9")) << why.toStdString();
    EXPECT_TRUE(why.contains("8")) << why.toStdString(); // where the expression breaks off
    EXPECT_FALSE(TLabelRule::Make("SN%1(", &why));
    EXPECT_TRUE(why.contains("SN%1(")) << why.toStdString();
}

TEST(LabelRule, SettingsFilePatternAndTheCommandLineOverIt)
{
    TempIniFile ini;
    ASSERT_TRUE(ini.Put("[Set]\nIsCAN=0\n[Test]\nPlan=x.yaml\nLabelPattern=^SN[0-9]{6}$\n"));
    QString why;
    const auto fromFile = TLabelRule::Load(ini.Path(), std::nullopt, &why);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->Pattern(), "^SN[0-9]{6}$");
    EXPECT_FALSE(fromFile->Refusal("U1").isEmpty());
    EXPECT_TRUE(fromFile->Refusal("SN000001").isEmpty());
    EXPECT_TRUE(fromFile->Description().contains("^SN[0-9]{6}$"));
    // The command line's pattern wins; an empty one leaves the default alone.
    const auto given = TLabelRule::Load(ini.Path(), QString("^U[0-9]$"), &why);
    ASSERT_TRUE(given);
    EXPECT_TRUE(given->Refusal("U1").isEmpty());
    const auto none = TLabelRule::Load(ini.Path(), QString(), &why);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->Refusal("anything").isEmpty());
    // No file, or no pattern in it: the default.
    EXPECT_TRUE(TLabelRule::Load(ini.FilePath("absent.INI"), std::nullopt, &why)->Pattern().isEmpty());
    EXPECT_TRUE(TLabelRule::Load(QString(), std::nullopt, &why)->Pattern().isEmpty());
    ASSERT_TRUE(ini.Put("[Test]\nLabelPattern=(\n"));
    EXPECT_FALSE(TLabelRule::Load(ini.Path(), std::nullopt, &why));
    EXPECT_TRUE(why.contains("(")) << why.toStdString();
}

TEST(ExpandedNames, AValueNeverNamesTheFolderAboveOrTheRoot)
{
    const struct {
        const char* Text;
        QString Label, Bench;
        const char* Expanded;
    } cases[] = {
        {"reports/${label}${bench}", ".", ".", "reports/__"},
        {"reports/${label}", "..", "", "reports/__"},
        {"reports/${label}", ".", "", "reports/_"},
        {"reports/.${label}", ".", "", "reports/__"},
        {"reports/${label}/${bench}/x", "SN1", "", "reports/SN1/_/x"},
        {"${bench}/x", "SN1", "", "_/x"},
        {"reports/${label}", "a/../b", "", "reports/a____b"},
        {"reports/${label}", "..\\x", "", "reports/___x"},
        {"reports/${label}.html", "...", "", "reports/__..html"},
        {"reports/${bench}", "", "line\n2", "reports/line_2"},
        {"reports/${label}", "SN 7", "", "reports/SN 7"},
        {"reports/${label}", ".5", "", "reports/.5"},
        // What the engineer wrote stays as written.
        {"../out/./${label}", "SN1", "", "../out/./SN1"},
        {"/tmp//${label}", "SN1", "", "/tmp//SN1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(TestPlan::Expand(c.Text, {{"label", c.Label}, {"bench", c.Bench}}), c.Expanded);
    }
}

} // namespace
