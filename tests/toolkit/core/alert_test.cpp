// Alerts: list building and the hand-over to the driver's alertRun.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "support/JXTestDriver.h"
#include "toolkit/core/JXAlert.h"
#include "support/TestText.h"

namespace {


// Remembers the lists alertRun received.
struct AlertDriver : JXTestDriver {
    std::string lines, buttons;
    int32_t icon = 0, defaultBtn = 0;
    int32_t alertRun(int32_t i, const char* l, const char* b, int32_t d) override {
        icon = i;
        lines = l;
        buttons = b;
        defaultBtn = d;
        return JXTestDriver::alertRun(i, l, b, d);
    }
};

struct ListRow {
    std::vector<const char*> adds;
    const char* expected;
};

TEST(Alert, ListBuildingTable) {
    const ListRow rows[] = {
        {{}, ""},
        {{"OK", "Cancel"}, "OK|Cancel"},
        {{"", "A", "", "B"}, "A||B"},    // empty entries vanish only while the list is empty
        {{""}, ""},
        {{"A", ""}, "A|"},               // a trailing empty line survives
        {{"Yes|No"}, "Yes|No"},          // no escape: one call, two entries
        {{nullptr, "A"}, "A"},           // null reads as empty
    };
    for (const auto& r : rows) {
        Ref<JXAlert> lines = make<JXAlert>(), buttons = make<JXAlert>();
        for (const char* s : r.adds) {
            lines->addLine(s);
            buttons->addButton(s);
        }
        EXPECT_STREQ(lines->lines(), r.expected);
        EXPECT_STREQ(lines->buttons(), "");
        EXPECT_STREQ(buttons->buttons(), r.expected);
        EXPECT_STREQ(buttons->lines(), "");
    }
}

TEST(Alert, RunModalHandsTheListsToTheDriver) {
    Ref<AlertDriver> d = make<AlertDriver>();
    gDriver = d;
    Ref<JXAlert> a = make<JXAlert>();
    EXPECT_EQ(describe(a), "<JXAlert>(1, 1)");
    a->addLine("A file with this name already exists.");
    a->addLine("notes.txt");
    a->addButton("Replace");
    a->addButton("Cancel");
    a->icon = 2;
    a->defaultButton = 2;
    EXPECT_EQ(describe(a), "<JXAlert>(2, 2)");
    EXPECT_EQ(a->runModal(), 2);  // the test driver answers the default button when unscripted
    EXPECT_EQ(d->lines, "A file with this name already exists.|notes.txt");
    EXPECT_EQ(d->buttons, "Replace|Cancel");
    EXPECT_EQ(d->icon, 2);
    EXPECT_EQ(d->defaultBtn, 2);
    d->alertAnswers.push_back(1);
    d->alertAnswers.push_back(77);  // passed through unchanged
    EXPECT_EQ(a->runModal(), 1);
    EXPECT_EQ(a->runModal(), 77);
    EXPECT_EQ(d->callCount(JXOpAlertRun), 3);
    a->icon = -70000;
    EXPECT_EQ(describe(a), "<JXAlert>(-4464, 2)");  // low 16 bits, signed
    gDriver = nullptr;
    EXPECT_EQ(a->runModal(), 0);  // no driver: no button chosen
}

// Each addition replaces the list with a new one; the old lists and the final
// ones are freed (the leak checker of the sanitizer build fails this otherwise).
TEST(Alert, ReplacedListsAreFreed) {
    Ref<JXAlert> a = make<JXAlert>();
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        a->addButton("B");
        a->addLine(a->lines());  // the list's own text as input doubles it
        expected += expected.empty() ? "B" : "|B";
    }
    EXPECT_EQ(a->buttons(), expected);
    EXPECT_STREQ(a->lines(), "");
    a->addLine("x");
    a->addLine(a->lines());
    EXPECT_STREQ(a->lines(), "x|x");
}

TEST(Alert, ListsStayWithin16BitLengths) {
    Ref<JXAlert> a = make<JXAlert>();
    const std::string big(40000, 'a');
    a->addLine(big.c_str());
    a->addLine(big.c_str());  // would pass 65534 bytes: dropped
    EXPECT_EQ(std::string(a->lines()), big);
    const std::string fill(65534 - 40000 - 1, 'b');
    a->addLine(fill.c_str());  // exactly 65534
    EXPECT_EQ(std::strlen(a->lines()), 65534u);
    a->addLine("");            // one separator more would pass the limit
    EXPECT_EQ(std::strlen(a->lines()), 65534u);
}

}  // namespace
