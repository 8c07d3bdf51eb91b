// Menu bars from menu trees: titles, entries and separators, the fill-ins for
// missing parts, the refusals, and bars that outlive their document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rsc_forms.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/resources/JXRsc.h"

using namespace rsc_test;

namespace {

// Either field may be null. A null name leaves the object without a name, while "" gives it an
// empty one; the first test feeds in both and reads "" back for both.
struct Entry {
    const char* text;
    const char* name;
};

// A menu tree: the bar's titles, and one box of entries per element of boxes.
Ref<JXRscObject> menuRoot(std::vector<const char*> titles, std::vector<std::vector<Entry>> boxes) {
    // The root box holds two children in a fixed order: the bar with the titles, then a holder
    // with the boxes. Titles and boxes pair up by position, and their counts may differ, which the
    // tests use to supply too few or too many boxes.
    Ref<JXRscObject> bar = obj(JXR_T_IBOX, 0, 0, 80, 1);
    for (const char* t : titles) bar->addChild(obj(JXR_T_TITLE, 0, 0, 4, 1, t));
    Ref<JXRscObject> holder = obj(JXR_T_IBOX, 0, 1, 80, 20);
    for (const auto& box : boxes) {
        Ref<JXRscObject> b = obj(JXR_T_BOX, 0, 0, 20, 5);
        for (const Entry& e : box) {
            Ref<JXRscObject> o = obj(JXR_T_STRING, 0, 0, 20, 1, e.text);
            o->name = e.name ? jxRscText(e.name) : nullptr;
            o->state = JXR_S_CHECKED | JXR_S_DISABLED;  // never turned into item state
            b->addChild(o);
        }
        holder->addChild(b);
    }
    return with(obj(JXR_T_BOX, 0, 0, 80, 25), {bar, holder});
}

// The result is a bare pointer that owns nothing, so the bar has to stay alive while it is used.
JXMenu* menuAt(JXMenuBar* mb, uint32_t i) { return static_cast<JXMenu*>(mb->menus()->get(i).get()); }

}  // namespace

TEST(RscMenu, TitlesEntriesAndSeparators) {
    DocBuilder b;
    const int32_t t = b.tree(menuRoot({"File", "Edit", ""},
                                      {{{"Open", "open"}, {"-", "sep"}, {" -", nullptr}, {"--", ""}, {nullptr, "x"}},
                                       {{"Copy\t^C", "copy"}, {"Copy", "copy"}}}),
                             JXR_K_MENU);
    Ref<JXMenuBar> mb = JXRsc::loadMenuBar(b.doc, t);
    ASSERT_TRUE(mb);
    ASSERT_EQ(mb->menus()->count(), 3u);
    EXPECT_STREQ(menuAt(mb, 0)->title(), "File");
    EXPECT_STREQ(menuAt(mb, 2)->title(), "Menu");  // an empty title
    EXPECT_EQ(menuAt(mb, 2)->items()->count(), 0u);  // no box of its own

    // Text that is exactly "-" makes a separator and loses its name too: "sep" reads back as "".
    // The near misses " -" and "--" stay ordinary items, and a null text becomes an empty title
    // while the name "x" is kept.
    const struct {
        const char* title;
        const char* name;
        bool separator;
    } file[] = {{"Open", "open", false}, {"", "", true}, {" -", "", false}, {"--", "", false}, {"", "x", false}};
    JXMenu* m = menuAt(mb, 0);
    ASSERT_EQ(m->items()->count(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        JXMenuItem* it = m->itemAt(i);
        EXPECT_EQ(it->isSeparator, file[i].separator) << i;
        EXPECT_STREQ(it->title(), file[i].title) << i;
        EXPECT_STREQ(it->name(), file[i].name) << i;
        EXPECT_TRUE(it->enabled);
        EXPECT_FALSE(it->checked);
        EXPECT_EQ(it->key, 0);
    }
    // Texts stay as stored; a name lookup finds the first of two.
    EXPECT_STREQ(menuAt(mb, 1)->itemAt(0)->title(), "Copy\t^C");
    Ref<JXMenuItem> copy = mb->itemNamed("copy");
    // Both entries are named "copy", so pointers are compared; a matching name would not tell
    // which of the two was found.
    EXPECT_EQ(copy.get(), menuAt(mb, 1)->itemAt(0));
}

TEST(RscMenu, BoxesBeyondTheTitlesAreIgnored) {
    DocBuilder b;
    const int32_t t = b.tree(menuRoot({"A", "B"}, {{{"a", "a"}}, {{"b", "b"}}, {{"c", "c"}}}), JXR_K_MENU);
    Ref<JXMenuBar> mb = JXRsc::loadMenuBar(b.doc, t);
    ASSERT_TRUE(mb);
    EXPECT_EQ(mb->menus()->count(), 2u);
    // The third box has no title to pair with. The failed lookup shows that its entry was dropped,
    // not added to one of the two menus.
    EXPECT_FALSE(mb->itemNamed("c"));
}

TEST(RscMenu, UnusableTreesGiveNothing) {
    DocBuilder b;
    // The shape is that of a loadable menu tree; the dialog kind alone gets it refused.
    const int32_t dialog = b.tree(menuRoot({"A"}, {{{"a", "a"}}}), JXR_K_DIALOG);
    const int32_t oneChild = b.tree(with(obj(JXR_T_BOX, 0, 0, 1, 1), {obj(JXR_T_IBOX, 0, 0, 1, 1)}), JXR_K_MENU);
    // Both containers exist but are empty. That is accepted and gives a bar with no menus, unlike
    // the other trees here.
    const int32_t emptyBar = b.tree(menuRoot({}, {}), JXR_K_MENU);
    // Added straight to the document with no root set. It goes in last, so treeCount() - 1 finds
    // it below.
    Ref<JXRscTree> rootless = make<JXRscTree>();
    rootless->kind = JXR_K_MENU;
    b.doc->addTree(rootless);
    EXPECT_FALSE(JXRsc::loadMenuBar(b.doc, dialog));
    EXPECT_FALSE(JXRsc::loadMenuBar(b.doc, oneChild));
    EXPECT_FALSE(JXRsc::loadMenuBar(b.doc, b.doc->treeCount() - 1));
    EXPECT_FALSE(JXRsc::loadMenuBar(b.doc, -1));
    EXPECT_FALSE(JXRsc::loadMenuBar(b.doc, b.doc->treeCount()));
    EXPECT_FALSE(JXRsc::loadMenuBar(nullptr, 0));
    Ref<JXMenuBar> none = JXRsc::loadMenuBar(b.doc, emptyBar);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->menus()->count(), 0u);
}

TEST(RscMenu, MainMenuByTheDocumentsIndex) {
    DocBuilder b;
    // This tree comes first and moves the menu to index 1, so 2 in the loop below is the first
    // index past the end.
    b.tree(obj(JXR_T_BOX, 0, 0, 10, 10));
    const int32_t t = b.tree(menuRoot({"App"}, {{{"Quit", "quit"}}}), JXR_K_MENU);
    for (int32_t bad : {-1, 2, 99}) {
        b.doc->mainMenu = bad;
        EXPECT_FALSE(JXRsc::loadMainMenu(b.doc)) << bad;
    }
    EXPECT_FALSE(JXRsc::loadMainMenu(nullptr));
    b.doc->mainMenu = t;
    Ref<JXMenuBar> mb = JXRsc::loadMainMenu(b.doc);
    ASSERT_TRUE(mb);
    EXPECT_TRUE(mb->itemNamed("quit"));
}

// Titles and names belong to the menu objects, not to the document.
TEST(RscMenu, BarOutlivesItsDocument) {
    Ref<JXMenuBar> mb;
    {
        DocBuilder b;
        b.doc->mainMenu = b.tree(menuRoot({"Window"}, {{{"Minimise", "minimise"}}}), JXR_K_MENU);
        mb = JXRsc::loadMainMenu(b.doc);
    }
    ASSERT_TRUE(mb);
    EXPECT_STREQ(menuAt(mb, 0)->title(), "Window");
    Ref<JXMenuItem> it = mb->itemNamed("minimise");
    ASSERT_TRUE(it);
    EXPECT_STREQ(it->title(), "Minimise");
    // The action name comes from the object's name, the same string that itemNamed matches.
    EXPECT_STREQ(it->actionName(), "minimise");
}
