// The file reader over files made by the test-side writer: header checks in
// both byte orders, links into trees (hostile links included), payloads, free
// strings and the extension block of each version.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "rsc_fixtures.h"
#include "toolkit/resources/JXRscReader.h"
#include "support/TestText.h"

using namespace rsc_test;

namespace {

// Gives back the document alone. Tests that also need wasLossless or warning keep the JXRscReader
// object instead.
Ref<JXRscDoc> readBytes(const Bytes& b) { return JXRscReader::read(b.data(), int32_t(b.size())); }


// "type(child child ...)" for a hierarchy, children in order.
std::string shape(JXRscObject* o) {
    // This recurses once per level, so it suits the small trees here; the test with chains of 2700
    // objects counts through allObjects instead.
    std::string s = std::to_string(o->type);
    if (o->childCount() == 0) return s;
    s += "(";
    for (int32_t i = 0; i < o->childCount(); ++i) s += (i ? " " : "") + shape(o->childAt(i));
    return s + ")";
}

// Objects typed 100 + their table index make shapes easy to read.
Classic numbered(const std::vector<std::array<int16_t, 3>>& links, const std::vector<int>& roots) {
    // Each link triple is next, head, tail. Roots are object indexes, and one may be listed twice
    // to make two trees from the same object.
    Classic c;
    for (size_t i = 0; i < links.size(); ++i) c.add({links[i][0], links[i][1], links[i][2], uint16_t(100 + i)});
    for (int r : roots) c.tree(r);
    return c;
}

}  // namespace

// ---- the golden file -------------------------------------------------------------------------------
TEST(RscReaderGolden, ReadsTheClassicPartInEitherByteOrder) {
    // The classic part has to read the same in both byte orders; the differences are the recorded
    // bigEndian flag and, at the end, the extension block.
    for (bool be : {true, false}) {
        SCOPED_TRACE(be ? "big-endian" : "little-endian");
        Bytes b = formsFile(3, be);
        Ref<JXRscReader> r = JXRscReader::reader(b.data(), int32_t(b.size()));
        Ref<JXRscDoc> d = r->result;
        ASSERT_TRUE(d);
        EXPECT_TRUE(r->wasLossless());
        EXPECT_EQ(r->warning(), nullptr);
        EXPECT_EQ(d->bigEndian, be);
        ASSERT_EQ(d->treeCount(), 4);
        EXPECT_EQ(shape(d->treeAt(0)->root), "25(26 28 29)");
        EXPECT_EQ(shape(d->treeAt(3)->root), "20(25(32) 20)");
        EXPECT_EQ(d->treeAt(0)->kind, JXR_K_DIALOG);
        // The kind is worked out from the structure: tree 3 has a G_BOX root (20) with a title
        // (32) as grandchild, whereas tree 0 has a G_IBOX root (25).
        EXPECT_EQ(d->treeAt(3)->kind, JXR_K_MENU);

        JXRscObject* root = d->treeAt(0)->root;
        ASSERT_TRUE(root->box);
        EXPECT_EQ(root->box->thickness, -1);
        EXPECT_EQ(root->box->color->pack(), 0x1100);
        JXRscObject* ok = root->childAt(0);
        EXPECT_EQ(text(ok->text), "OK");
        EXPECT_EQ(ok->flags, 7);
        EXPECT_EQ(ok->x, 10);   // 1 cell of 8 plus 2
        EXPECT_EQ(ok->y, 16);
        EXPECT_EQ(ok->w, 80);
        JXRscObject* field = root->childAt(2);
        // The low byte counts cells of 8 and the high byte is a signed pixel offset, so 0x8001
        // gives 1 * 8 - 128 = -120. Taken as unsigned, the high byte would give 136.
        EXPECT_EQ(field->w, -120);  // 0x8001: one cell less 128
        // An editable field keeps its strings in the ted record, so the object's own text stays
        // null, not empty.
        EXPECT_EQ(text(field->text), "<absent>");
        ASSERT_TRUE(field->ted);
        EXPECT_EQ(text(field->ted->text), "Name");
        EXPECT_EQ(text(field->ted->tmplt), "____");
        EXPECT_EQ(text(field->ted->valid), "X");
        EXPECT_EQ(field->ted->font, 3);
        EXPECT_EQ(field->ted->fontId, 1);
        EXPECT_EQ(field->ted->just, 2);
        // 0x1181 has border 1, text 1, the replace bit, pattern 0 and inside 1.
        EXPECT_EQ(field->ted->color->pack(), 0x1181);
        EXPECT_EQ(field->ted->fontsize, 10);
        EXPECT_EQ(field->ted->thickness, -1);

        ASSERT_EQ(d->freeStrings->count(), 2u);
        Data* f0 = static_cast<Data*>(d->freeStrings->_readSlot(0));
        // The string is built from bytes and length, so the check does not depend on a terminating
        // zero.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f0->bytes()), f0->length()), "free one");
        // An empty free string still takes up an entry, which keeps the indexes of the others
        // unchanged.
        EXPECT_EQ(static_cast<Data*>(d->freeStrings->_readSlot(1))->length(), 0u);

        // The extension block belongs to big-endian files only.
        EXPECT_EQ(d->formCount(), be ? 1 : 0);
        EXPECT_EQ(d->connections->count(), be ? 4u : 0u);
    }
}

TEST(RscReaderGolden, ReadsEveryRecordOfAVersion3Block) {
    // The byte order is left to the default of formsFile. It has to be big-endian, because the
    // block is not read from little-endian files.
    Ref<JXRscDoc> d = readBytes(formsFile(3));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->formCount(), 1);
    JXRscForm* f = d->formAt(0);
    EXPECT_EQ(text(f->name), "MAIN");
    ASSERT_EQ(f->variantCount(), 3);
    EXPECT_EQ(f->variantAt(1)->klass, 3);
    EXPECT_EQ(f->variantAt(1)->orient, 1);
    // The variant refers to the document's own tree object, not to a copy, so a change made
    // through one shows in the other.
    EXPECT_EQ(f->variantAt(2)->tree.get(), d->treeAt(2));
    // Variant trees are named after the form; a NAME record names the menu.
    EXPECT_EQ(text(d->treeAt(0)->name), "MAIN");
    EXPECT_EQ(text(d->treeAt(1)->name), "MAIN_PHONE_P");
    EXPECT_EQ(text(d->treeAt(2)->name), "MAIN_PHONE_L");
    EXPECT_EQ(text(d->treeAt(3)->name), "MENUBAR");
    EXPECT_EQ(text(d->treeAt(0)->root->childAt(1)->name), "greeting");
    // Logical ids by object index.
    EXPECT_EQ(d->treeAt(0)->root->childAt(0)->logicalId, 1);
    EXPECT_EQ(d->treeAt(0)->root->childAt(2)->logicalId, 2);
    EXPECT_EQ(d->treeAt(1)->root->childAt(0)->logicalId, 1);

    ASSERT_EQ(d->classOverrides->count(), 2u);
    auto* co = static_cast<JXRscClassOverride*>(d->classOverrides->_readSlot(1));
    // same compares the contents of two references. The right-hand one is newly made, so comparing
    // pointers would fail.
    EXPECT_TRUE(co->view->same(JXRscRef::make(4, 0, 2)));
    EXPECT_EQ(text(co->cls), "MyField");
    ASSERT_EQ(d->topObjects->count(), 2u);
    auto* top = static_cast<JXRscTopObject*>(d->topObjects->_readSlot(0));
    EXPECT_EQ(top->id, 1);
    EXPECT_EQ(text(top->cls), "Controller");
    EXPECT_EQ(text(top->label), "Ctl");
    auto* c1 = static_cast<JXRscConnection*>(d->connections->_readSlot(1));
    EXPECT_EQ(c1->kind, JXR_CONN_ACTION);
    EXPECT_TRUE(c1->src->same(JXRscRef::make(4, 0, 1)));
    EXPECT_TRUE(c1->dst->same(JXRscRef::make(1, 1, 0)));
    EXPECT_EQ(text(c1->member), "pressed:");
    // Version 3 alone carries a scope here; the same connection reads as 0 from the version 1 and
    // 2 files below.
    EXPECT_EQ(c1->scope, 8u);

    // Extension sections.
    EXPECT_EQ(text(d->ownerClass), "App");
    EXPECT_EQ(d->mainMenu, 3);
    // Sections the reader understands, such as the owner class and the main menu, go into their
    // own fields. One with an unfamiliar tag is kept here whole, tag and body.
    ASSERT_EQ(d->extSections->count(), 1u);
    auto* x = static_cast<JXRscExtSection*>(d->extSections->_readSlot(0));
    EXPECT_EQ(x->tag, 0x58545241u);  // "XTRA"
    EXPECT_EQ(x->body->length(), 3u);
    // Tree, object and key are the same in both lookups; the third argument picks the record.
    // 0xFFFF and 8 hold different values, so neither may overwrite the other.
    EXPECT_EQ(text(d->attrIn(0, 1, 0xFFFF, "autoresize")), "LR");
    EXPECT_EQ(text(d->attrIn(0, 1, 8, "autoresize")), "W");
}

// The document copies every text and body: it must not read the caller's
// bytes once read returns.
TEST(RscReaderGolden, DocumentOutlivesTheBytes) {
    // The bytes sit on the heap so that reset really frees them. A text still pointing into the
    // file would then be a use after free, which AddressSanitizer reports.
    auto bytes = std::make_unique<Bytes>(formsFile(3));
    Ref<JXRscDoc> d = JXRscReader::read(bytes->data(), int32_t(bytes->size()));
    ASSERT_TRUE(d);
    bytes.reset();
    EXPECT_EQ(text(d->treeAt(0)->root->childAt(0)->text), "OK");
    EXPECT_EQ(text(d->treeAt(0)->root->childAt(2)->ted->tmplt), "____");
    EXPECT_EQ(text(d->formAt(0)->name), "MAIN");
    EXPECT_EQ(text(static_cast<JXRscConnection*>(d->connections->_readSlot(0))->member), "okButton");
    EXPECT_EQ(text(d->ownerClass), "App");
    EXPECT_EQ(static_cast<JXRscExtSection*>(d->extSections->_readSlot(0))->body->byteAt(2), 3);
}

// Record sizes and the first section's offset differ per version: a misplaced
// section shows in the values read back.
TEST(RscReaderGolden, ReadsEachVersionWithItsOwnStrides) {
    struct Row {
        int version;
        size_t forms, pres;
        const char* label;
        uint32_t scope;
    };
    // Version 1 yields no forms. The label and the connection scope have values in version 3 alone
    // and read as "" and 0 in the older two.
    const Row rows[] = {{1, 0, 0, "", 0}, {2, 1, 1, "", 0}, {3, 1, 1, "Ctl", 8}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        Ref<JXRscDoc> d = readBytes(formsFile(row.version));
        ASSERT_TRUE(d);
        EXPECT_EQ(size_t(d->formCount()), row.forms);
        ASSERT_EQ(d->topObjects->count(), 2u);
        // Later records are the ones that expose a wrong stride: record 0 starts at the section's
        // offset whatever the record size, but record 1 here and connection 3 below shift with it.
        auto* t1 = static_cast<JXRscTopObject*>(d->topObjects->_readSlot(1));
        EXPECT_EQ(t1->id, 2);
        EXPECT_EQ(text(t1->cls), "Helper");
        EXPECT_EQ(text(static_cast<JXRscTopObject*>(d->topObjects->_readSlot(0))->label), row.label);
        ASSERT_EQ(d->connections->count(), 4u);
        auto* c3 = static_cast<JXRscConnection*>(d->connections->_readSlot(3));
        EXPECT_EQ(text(c3->member), "broken");
        EXPECT_TRUE(c3->dst->same(JXRscRef::make(0, 0, 7)));
        EXPECT_EQ(static_cast<JXRscConnection*>(d->connections->_readSlot(1))->scope, row.scope);
        auto* co = static_cast<JXRscClassOverride*>(d->classOverrides->_readSlot(0));
        EXPECT_EQ(text(co->cls), "MyButton");
    }
}

// ---- header checks ---------------------------------------------------------------------------------
TEST(RscReaderHeader, ChecksEveryFieldInBothByteOrders) {
    // lossless is compared for refused files too, whereas trees and the byte order are compared
    // only when a document came back.
    struct Row {
        const char* what;
        std::function<Bytes(bool be)> make;
        bool readable;
        bool lossless;
        size_t trees;
        // Without objects the header has too little to fail: the swapped
        // counts of a little-endian file pass the big-endian checks too.
        bool alwaysBigEndian = false;
    };
    // Builds the smallest readable file, one object and one tree, so that a row differs from it in
    // a single respect. edit works on the model before the bytes are written.
    auto one = [](bool be, std::function<void(Classic&)> edit = nullptr, int64_t rsize = -1) {
        Classic c;
        c.be = be;
        c.add({});
        c.tree(0);
        if (edit) edit(c);
        return c.build(rsize);
    };
    // Overwrites one 16-bit header word in the finished file, so the header contradicts the
    // contents. As the rows use it, offset 2 is the object table, 20 the object count and 22 the
    // tree count. one is captured by value because the returned function is called later, from the
    // table.
    auto patched = [one](size_t off, uint32_t v) {
        return [one, off, v](bool be) {
            Bytes b = one(be);
            put16(b, off, v, be);
            return b;
        };
    };
    const Row rows[] = {
        {"one object, one tree", [one](bool be) { return one(be); }, true, true, 1},
        {"35 bytes", [one](bool be) { Bytes b = one(be); b.resize(35); return b; }, false, true, 0},
        {"2000 trees",
         [](bool be) {
             // 2000 is the largest tree count accepted; the row with 2001 is refused. The 2000
             // objects take 48,000 bytes, which 16-bit offsets can still span.
             Classic c;
             c.be = be;
             for (int i = 0; i < 2000; ++i) c.add({});
             for (int i = 0; i < 2000; ++i) c.tree(i);
             return c.build();
         },
         true, true, 2000},
        {"8000 objects",
         [one](bool be) {
             // Only the object table may reach past the 16-bit offsets.
             Bytes b = one(be);
             // 8000 records of 24 bytes are 192,000 bytes, so a table placed after them could not
             // be addressed in 16 bits. The file from one is stretched instead: its tree entry
             // stays where it was, in bytes now also counted as objects.
             const size_t O = 36;
             b.resize(O + 24 * 8000, 0xFF);  // next, head, tail -1 in either order
             put16(b, 20, 8000, be);
             return b;
         },
         true, true, 1},
        {"8001 objects", patched(20, 8001), false, true, 0},
        {"2001 trees", patched(22, 2001), false, true, 0},
        {"no trees, strings or images",
         [](bool be) {
             // An object that no tree refers to is not enough to make a file readable, while a
             // single free string, in the next row, is.
             Classic c;
             c.be = be;
             c.add({});
             return c.build();
         },
         false, true, 0},
        {"no trees, one free string",
         [](bool be) {
             Classic c;
             c.be = be;
             c.freeStrings = {c.addString("s")};
             return c.build();
         },
         true, true, 0, true},
        {"no trees, only free images",
         [](bool be) {
             // Nothing is readable here, yet the loss is still reported: the warning does not
             // depend on a document being returned.
             Classic c;
             c.be = be;
             c.freeImages = 2;
             return c.build();
         },
         false, false, 0},
        {"object table below the header", patched(2, 30), false, true, 0},
        {"object table at the end", [](bool be) {
             // Points the object table exactly at the file's end, the first offset at which no
             // byte is left.
             Classic c;
             c.be = be;
             c.add({});
             c.tree(0);
             Bytes b = c.build();
             put16(b, 2, uint32_t(b.size()), be);
             return b;
         }, false, true, 0},
        {"object table past the end", patched(20, 2), false, true, 0},
        {"tree table past the end", patched(22, 3), false, true, 0},
        {"resource size below the object table", [one](bool be) { return one(be, nullptr, 35); }, false, true, 0},
        {"resource size 0", [one](bool be) { return one(be, nullptr, 0); }, true, true, 1},
        {"resource size past the file", [one](bool be) { return one(be, nullptr, 60000); }, true, true, 1},
        {"free images", [one](bool be) { return one(be, [](Classic& c) { c.freeImages = 3; }); }, true, false, 1},
        {"free images -1", [one](bool be) { return one(be, [](Classic& c) { c.freeImages = -1; }); }, true, true, 1},
        {"an icon object",
         [one](bool be) { return one(be, [](Classic& c) { c.objects[0].typeWord = G_ICON; }); }, true, false, 1},
    };
    // Both byte orders run through the same rows, so a check that looked at an unswapped word
    // would fail in one of the two.
    for (const Row& row : rows) {
        for (bool be : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (be ? " (big-endian)" : " (little-endian)"));
            Bytes b = row.make(be);
            Ref<JXRscReader> r = JXRscReader::reader(b.data(), int32_t(b.size()));
            EXPECT_EQ(bool(r->result), row.readable);
            EXPECT_EQ(r->wasLossless(), row.lossless);
            if (!row.lossless) {
                EXPECT_STREQ(r->warning(), JXRscReader::kLossyWarning);
            }
            if (r->result) {
                EXPECT_EQ(size_t(r->result->treeCount()), row.trees);
                // With both table counts at zero, a little-endian file of this kind is taken for
                // big-endian; the row's flag records that outcome.
                EXPECT_EQ(r->result->bigEndian, be || row.alwaysBigEndian);
            }
        }
    }
}

TEST(RscReaderHeader, FreeStringsPastTheEndReadEmptyAndMinusOneMeansNone) {
    Classic c;
    c.add({});
    c.tree(0);
    c.freeStrings = {c.addString("a"), c.addString("b")};
    Bytes b = c.build();
    b.resize(b.size() - 4);  // the last table entry is cut off
    // The size word is brought into line with the shortened file, so the cut table entry is the
    // one thing out of range.
    put16(b, 34, uint32_t(b.size()), true);
    Ref<JXRscDoc> d = readBytes(b);
    ASSERT_TRUE(d);
    // The count stays at 2: the unreachable entry becomes an empty string and is not dropped, so
    // positions still match the header's count.
    ASSERT_EQ(d->freeStrings->count(), 2u);
    EXPECT_EQ(static_cast<Data*>(d->freeStrings->_readSlot(0))->length(), 1u);
    EXPECT_EQ(static_cast<Data*>(d->freeStrings->_readSlot(1))->length(), 0u);

    // Offset 30 holds the number of free strings. Read as signed it is -1, which means none, not
    // 65,535 entries.
    put16(b, 30, 0xFFFF, true);
    d = readBytes(b);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->freeStrings->count(), 0u);
}

TEST(RscReaderHeader, TedinfoOutsideTheFileKeepsTheDefaults) {
    Classic c;
    // The last value is the offset of the ted record, 0xFFF0, far beyond this small file.
    c.add({-1, -1, -1, G_FTEXT, 0, 0, 0xFFF0});
    c.tree(0);
    Ref<JXRscDoc> d = readBytes(c.build());
    ASSERT_TRUE(d);
    JXRscTedinfo* t = d->treeAt(0)->root->ted;
    // The record exists although nothing could be read for it. It keeps what seeding gave a
    // G_FTEXT: font 5, colour 0x1100 and an empty text, so callers need not expect a null ted.
    ASSERT_TRUE(t);
    EXPECT_EQ(text(t->text), "");
    EXPECT_EQ(t->font, 5);
    EXPECT_EQ(t->color->pack(), 0x1100);
}

// ---- links -----------------------------------------------------------------------------------------
TEST(RscReaderLinks, BuildsTreesFromRelativeLinks) {
    struct Row {
        const char* what;
        // Links count from the tree's root, and the last child's next leads back to its parent. In
        // "children in link order" the root has head 2 and tail 1; object 2 goes on to 1, and 1
        // returns to 0, giving 100(102 101).
        std::vector<std::array<int16_t, 3>> links;  // next, head, tail
        std::vector<int> roots;
        std::vector<std::string> shapes;
    };
    // In the sibling loop the root's children should run from 1 to 3, but 1 leads to 2 and 2 back
    // to 1. Object 1 is already attached, so the list ends as 100(101 102) and object 3 is never
    // reached.
    const Row rows[] = {
        {"no children", {{-1, -1, -1}}, {0}, {"100"}},
        {"head -2 is none", {{-1, -2, 0}, {0, -1, -1}}, {0}, {"100"}},
        {"children in link order", {{-1, 2, 1}, {0, -1, -1}, {1, -1, -1}}, {0}, {"100(102 101)"}},
        {"a grandchild before the next sibling",
         {{-1, 1, 3}, {3, 2, 2}, {1, -1, -1}, {0, -1, -1}}, {0}, {"100(101(102) 103)"}},
        {"chain ends early at next -1", {{-1, 1, 3}, {2, -1, -1}, {-1, -1, -1}, {0, -1, -1}}, {0}, {"100(101 102)"}},
        {"a link outside the table ends the list", {{-1, 1, 3}, {9, -1, -1}, {3, -1, -1}, {0, -1, -1}}, {0},
         {"100(101)"}},
        {"links are relative to the root", {{-1, -1, -1}, {-1, 1, 1}, {0, -1, -1}}, {1}, {"101(102)"}},
        {"two trees", {{-1, 1, 1}, {0, -1, -1}, {-1, -1, -1}}, {0, 2}, {"100(101)", "102"}},
        // Hostile links: each object is attached once, to its first parent.
        {"sibling loop that never meets the tail", {{-1, 1, 3}, {2, -1, -1}, {1, -1, -1}, {0, -1, -1}}, {0},
         {"100(101 102)"}},
        {"child reachable from two parents", {{-1, 1, 2}, {2, 3, 3}, {0, 3, 3}, {1, -1, -1}}, {0},
         {"100(101(103) 102)"}},
        {"head cycle back to the root", {{-1, 1, 1}, {0, 0, 0}}, {0}, {"100(101)"}},
        {"object that is its own child", {{-1, 0, 0}}, {0}, {"100"}},
        {"same root twice", {{-1, 1, 1}, {0, -1, -1}}, {0, 0}, {"100(101)", "100(101)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Ref<JXRscDoc> d = readBytes(numbered(row.links, row.roots).build());
        ASSERT_TRUE(d);
        // The record of attached objects must start afresh for each tree: the row with the same
        // root twice expects two complete trees, not a full one and a bare one.
        ASSERT_EQ(size_t(d->treeCount()), row.shapes.size());
        for (size_t i = 0; i < row.shapes.size(); ++i) EXPECT_EQ(shape(d->treeAt(int32_t(i))->root), row.shapes[i]);
    }
}

TEST(RscReaderLinks, TreeEntriesNameObjectsByTruncatedQuotient) {
    Classic c;
    for (int i = 0; i < 3; ++i) c.add({-1, -1, -1, uint16_t(100 + i)});
    const uint32_t O = c.objectTableOffset();
    // Each entry's distance from O is divided by 24. 58 gives 2; -10 truncates to 0, where
    // rounding down would give -1; 72 gives 3, past the three objects; -30 gives -1; 24 gives 1.
    // Trees thus remain for objects 2, 0 and 1.
    c.treeEntries = {O + 24 * 2 + 10, int64_t(O) - 10, int64_t(O) + 24 * 3, int64_t(O) - 30, O + 24};
    Ref<JXRscDoc> d = readBytes(c.build());
    ASSERT_TRUE(d);
    // Past the table and a whole record before it are skipped; later trees move up.
    ASSERT_EQ(d->treeCount(), 3);
    EXPECT_EQ(d->treeAt(0)->root->type, 102);
    EXPECT_EQ(d->treeAt(1)->root->type, 100);
    EXPECT_EQ(d->treeAt(2)->root->type, 101);
}

TEST(RscReaderLinks, RecognisesMenusOnlyUnderABoxRoot) {
    struct Row {
        uint16_t rootType, grandchildType;
        int kind;
    };
    // The first row meets both conditions. The other two break one each: an invisible box as root,
    // or a string where the title should be.
    const Row rows[] = {{G_BOX, G_TITLE, JXR_K_MENU}, {G_IBOX, G_TITLE, JXR_K_DIALOG}, {G_BOX, G_STRING, JXR_K_DIALOG}};
    for (const Row& row : rows) {
        Classic c;
        c.add({-1, 1, 1, row.rootType});
        c.add({0, 2, 2, G_IBOX});
        c.add({1, -1, -1, row.grandchildType});
        c.tree(0);
        Ref<JXRscDoc> d = readBytes(c.build());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->treeAt(0)->kind, row.kind) << row.rootType << " " << row.grandchildType;
    }
}

// A file of every object a sibling of every other, and each the head of the
// next, once cost time and memory exponential in the object count.
TEST(RscReaderLinks, HostileLinksReadInBoundedTimeAndStack) {
    struct Row {
        const char* what;
        std::function<Obj(int i, int n)> obj;
        int expectedObjects;
    };
    // 2700 records of 24 bytes plus the 36-byte header come to 64,836 bytes, so a table after the
    // objects still has an offset that fits in 16 bits.
    const int n = 2700;
    // In the chain, each object is the head of the one before it, which tests depth. In the second
    // row all objects link round in a ring and name object 0 as head, which tests repeated visits.
    // Both must attach each object once, giving n.
    const Row rows[] = {
        {"deep chain", [](int i, int n) { return Obj{-1, int16_t(i + 1 < n ? i + 1 : -1), int16_t(i + 1)}; }, n},
        {"everyone heads everyone",
         [](int i, int n) { return Obj{int16_t((i + 1) % n), 0, int16_t(n - 1)}; }, n},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Classic c;
        for (int i = 0; i < n; ++i) c.add(row.obj(i, n));
        c.tree(0);
        Ref<JXRscDoc> d = readBytes(c.build());
        ASSERT_TRUE(d);
        Ref<Array> all = d->treeAt(0)->allObjects();
        EXPECT_EQ(int(all->count()), row.expectedObjects);
        // Copying, the parent search and flattening have to cope with the same depth as reading,
        // so they run on the same tree.
        Ref<JXRscDoc> copy = d->deepCopy();
        EXPECT_EQ(int(copy->treeAt(0)->allObjects()->count()), row.expectedObjects);
        // The last object in pre-order is the deepest one in the chain, which makes its parent the
        // farthest from the root.
        JXRscObject* last = static_cast<JXRscObject*>(all->_readSlot(all->count() - 1));
        EXPECT_TRUE(d->treeAt(0)->parentOf(last));
        EXPECT_EQ(int(d->flatten(d->treeAt(0))->count()), row.expectedObjects);
    }
}

// ---- the extension block -----------------------------------------------------------------------------
namespace {
// The size word of the section tagged "ZZZZ".
void patchZZZZ(Bytes& b, uint32_t size) {
    // The size word follows the four tag bytes. It is patched in the finished file because a
    // Section has a tag and a body but no size to set. The loop bound keeps tag and size word
    // inside the buffer.
    for (size_t i = 0; i + 8 <= b.size(); ++i)
        if (std::memcmp(&b[i], "ZZZZ", 4) == 0) put32(b, i + 4, size, true);
}
}  // namespace

TEST(RscReaderExtension, AbsorbsDamageSectionBySection) {
    struct Row {
        const char* what;
        // Changes the model before it is written, so the file is laid out to match. Null means no
        // change.
        std::function<void(V2&)> edit;
        // Changes finished bytes, so headers can contradict contents. block is where the extension
        // starts: its magic is at 0, the version at 4 and the size at 8. A size one greater than
        // the bytes left puts the end just past the file.
        std::function<void(Bytes&, size_t block)> patch;
        int forms;
        size_t conns, sections;
        int mainMenu;
        const char* owner;
    };
    // Damage to the block's frame or to a section's size loses the whole block: no forms, no
    // connections, main menu -1 and an empty owner. Damage inside a section body costs that
    // section alone. In the wrapping row, 0xFFFFFFF8 plus 8 bytes for tag and size is 2^32, which
    // would be 0 in 32 bits and leave the walk standing still.
    const Row rows[] = {
        {"intact", nullptr, nullptr, 1, 4, 1, 3, "App"},
        {"wrong magic", nullptr, [](Bytes& b, size_t k) { b[k] = 'X'; }, 0, 0, 0, -1, ""},
        {"JXNA with version 3", nullptr, [](Bytes& b, size_t k) { b[k + 3] = 'A'; }, 0, 0, 0, -1, ""},
        {"JXNB with version 1", nullptr, [](Bytes& b, size_t k) { put32(b, k + 4, 1, true); }, 0, 0, 0, -1, ""},
        {"block end past the file", nullptr,
         [](Bytes& b, size_t k) { put32(b, k + 8, uint32_t(b.size() - k + 1), true); }, 0, 0, 0, -1, ""},
        {"sections end past the block", [](V2& v) { v.sizeOverride = 40; }, nullptr, 0, 0, 0, -1, ""},
        // Section sizes are summed in 64 bits: neither size reaches back into the block.
        {"a negative section size", [](V2& v) { v.sections.insert(v.sections.begin() + 3, Section{"ZZZZ", {}}); },
         [](Bytes& b, size_t) { patchZZZZ(b, 0x80000000u); }, 0, 0, 0, -1, ""},
        {"a section size that wraps 32 bits",
         [](V2& v) { v.sections.insert(v.sections.begin() + 3, Section{"ZZZZ", {}}); },
         [](Bytes& b, size_t) { patchZZZZ(b, 0xFFFFFFF8u); }, 0, 0, 0, -1, ""},
        {"a 1-byte MENU is kept as a section", [](V2& v) { v.sections[3].body = {7}; }, nullptr, 1, 4, 2, -1, "App"},
        {"OWNR keeps its zero bytes, ends at the first",
         [](V2& v) { v.sections[2].body = {'A', 0, 'B'}; }, nullptr, 1, 4, 1, 3, "A"},
        {"a form of one self variant adds nothing",
         [](V2& v) { v.forms.push_back({3, v.str("SELF"), {{0, 0, 3}}}); }, nullptr, 1, 4, 1, 3, "App"},
        {"the same record on another tree adds a form",
         [](V2& v) { v.forms.push_back({5, v.str("OTHER"), {{0, 0, 3}}}); }, nullptr, 2, 4, 1, 3, "App"},
        {"version 3 without sections", [](V2& v) { v.sections.clear(); }, nullptr, 1, 4, 0, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Classic c = formsClassic(true);
        V2 v = formsV2(3);
        if (row.edit) row.edit(v);
        Bytes b = file(c, v);
        // The classic part written by itself is as long as the offset at which the block begins,
        // so c must not change between file and this call.
        const size_t block = c.build().size();
        if (row.patch) row.patch(b, block);
        Ref<JXRscDoc> d = readBytes(b);
        // The classic part is still readable in all rows; a bad block does not make the file fail.
        ASSERT_TRUE(d);
        EXPECT_EQ(d->formCount(), row.forms);
        EXPECT_EQ(d->connections->count(), row.conns);
        EXPECT_EQ(d->extSections->count(), row.sections);
        EXPECT_EQ(d->mainMenu, row.mainMenu);
        EXPECT_EQ(text(d->ownerClass), row.owner);
    }
}

TEST(RscReaderExtension, DropsVariantsMapsAndNamesOfMissingTreesAndObjects) {
    Classic c = formsClassic(true);
    V2 v = formsV2(3);
    v.forms[0].variants.push_back({2, 0, 9});  // no tree 9
    v.maps.push_back({9, {{0, 5}}});
    v.maps[0].entries.push_back({40, 9});  // no object 40
    // A record gives tree, object and name. Object 0xFFFF means the tree itself, so "KEPT"
    // replaces the name tree 1 got from its form, while object 0 is the root. The two "lost"
    // records point at a missing tree and a missing object and must not stop the ones after them.
    v.sections[0].body = nameBody({{9, 0, "lost"}, {0, 40, "lost"}, {1, 0xFFFF, "KEPT"}, {0, 0, "rootName"}});
    Ref<JXRscDoc> d = readBytes(file(c, v));
    ASSERT_TRUE(d);
    // Three variants as before: the added one, for tree 9, is left out and the form itself stays.
    EXPECT_EQ(d->formAt(0)->variantCount(), 3);
    EXPECT_EQ(text(d->treeAt(1)->name), "KEPT");
    EXPECT_EQ(text(d->treeAt(0)->root->name), "rootName");
    Ref<Array> all = d->treeAt(0)->allObjects();
    // All objects are searched, so the test would also notice id 9 landing on some other object in
    // place of the missing number 40.
    for (uint32_t i = 0; i < all->count(); ++i)
        EXPECT_NE(static_cast<JXRscObject*>(all->_readSlot(i))->logicalId, 9);
}

TEST(RscReaderExtension, AttrAndNameRecordsThatDoNotFitEndTheirSection) {
    Classic c = formsClassic(true);
    V2 v = formsV2(3);
    Bytes attrs = attrBody({{0, 1, 0xFFFF, "k1", "v1"}, {0, 1, 0xFFFF, "k2", "v2"}});
    // The section's size is taken from the shortened body, so the section itself is well formed
    // and just its last record runs over the end.
    attrs.resize(attrs.size() - 1);  // the second value is cut short
    v.sections[1].body = attrs;
    Bytes names = nameBody({{0, 1, "first"}, {0, 2, "second"}});
    names.resize(names.size() - 2);
    v.sections[0].body = names;
    Ref<JXRscDoc> d = readBytes(file(c, v));
    ASSERT_TRUE(d);
    EXPECT_EQ(text(d->attrIn(0, 1, 0xFFFF, "k1")), "v1");
    // The cut record is dropped whole: the lookup gives null, not a shortened "v".
    EXPECT_EQ(d->attrIn(0, 1, 0xFFFF, "k2"), nullptr);
    EXPECT_EQ(text(d->treeAt(0)->root->childAt(0)->name), "first");
    EXPECT_EQ(text(d->treeAt(0)->root->childAt(1)->name), "<absent>");
    // Sections after the damaged ones are still read.
    EXPECT_EQ(text(d->ownerClass), "App");
}

TEST(RscReaderExtension, StringReferencesOutsideTheStorageReadEmpty) {
    Classic c = formsClassic(true);
    V2 v = formsV2(3);
    v.tops[0].cls = 0;           // reference 0
    v.tops[0].label = 0x7FFFFFF0;  // far past the block
    v.classOverrides[0].second = uint32_t(v.storage.size());  // exactly at the block end
    Ref<JXRscDoc> d = readBytes(file(c, v));
    ASSERT_TRUE(d);
    // The records themselves survive. A bad reference costs the string alone, and it reads as ""
    // rather than null, so these fields can be used without a check for a missing text.
    auto* top = static_cast<JXRscTopObject*>(d->topObjects->_readSlot(0));
    EXPECT_EQ(text(top->cls), "");
    EXPECT_EQ(text(top->label), "");
    EXPECT_EQ(text(static_cast<JXRscClassOverride*>(d->classOverrides->_readSlot(0))->cls), "");
}
