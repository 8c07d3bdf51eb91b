// The extension block accessor: opening and layout per version, variant
// choice (against the document's own choice), logical ids, references,
// records, sections, validation, and reads that stay inside the buffer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rsc_fixtures.h"
#include "toolkit/resources/JXRsc.h"
#include "toolkit/resources/JXRscReader.h"
#include "toolkit/resources/JXRscV2.h"

using namespace rsc_test;

namespace {

// The bytes in a heap block of exactly their size, so a read past the end is
// an AddressSanitizer report rather than a silent read of vector slack.
struct Exact {
    explicit Exact(const Bytes& b) : n(b.size()), p(new uint8_t[b.size()]) { std::memcpy(p.get(), b.data(), n); }
    Ref<JXRscV2> open() const { return JXRscV2::open(p.get(), uint32_t(n)); }
    size_t n;
    std::unique_ptr<uint8_t[]> p;
};

// A form with the given variants over `trees` one-object trees.
Bytes variantsFile(const std::vector<Variant>& variants, int trees = 4) {
    Classic c;
    for (int i = 0; i < trees; ++i) {
        c.add({});
        c.tree(i);
    }
    V2 v;
    v.version = 3;
    v.forms.push_back({0, v.str("F"), variants});
    return file(c, v);
}

}  // namespace

TEST(RscV2Open, RefusesWhatIsNoExtensionBlock) {
    struct Row {
        const char* what;
        Bytes bytes;
    };
    Bytes small = formsFile(3);
    small.resize(47);
    Bytes noBlock = formsClassic(true).build();
    Bytes badPair = formsFile(3);
    put32(badPair, formsClassic(true).build().size() + 4, 1, true);  // JXNB with version 1
    Bytes past = formsFile(2);
    past.resize(past.size() - 1);  // the last string's terminator... and nothing else: opens
    Bytes beyond = formsFile(3);
    put16(beyond, formsClassic(true).build().size() + 18, 0xFFFF, true);  // 65535 forms
    const Row rows[] = {
        {"47 bytes", small},
        {"no block", noBlock},
        {"little-endian file", formsFile(3, false)},
        {"JXNB with version 1", badPair},
        {"layout past the buffer", beyond},
    };
    EXPECT_FALSE(JXRscV2::open(nullptr, 100));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(Exact(row.bytes).open());
    }
    EXPECT_TRUE(Exact(past).open());
}

TEST(RscV2Open, LaysOutEachVersion) {
    struct Row {
        int version;
        uint32_t firstSection, topStride, connStride;
        int32_t forms, maps, pres, ext;
    };
    const Row rows[] = {{1, 20, 6, 18, 0, 0, 0, 0}, {2, 24, 6, 18, 1, 3, 1, 0}, {3, 28, 10, 22, 1, 3, 1, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        Exact e(formsFile(row.version));
        Ref<JXRscV2> v = e.open();
        ASSERT_TRUE(v);
        const uint32_t chunk = uint32_t(formsClassic(true).build().size());
        EXPECT_EQ(v->version(), row.version);
        EXPECT_EQ(v->chunk, chunk);
        EXPECT_EQ(v->body, chunk + 12);
        EXPECT_EQ(v->offForms, chunk + row.firstSection);
        EXPECT_EQ(v->topStride(), row.topStride);
        EXPECT_EQ(v->connStride(), row.connStride);
        EXPECT_EQ(v->formCount(), row.forms);
        EXPECT_EQ(v->nMaps, row.maps);
        EXPECT_EQ(v->nPres, row.pres);
        EXPECT_EQ(v->extCount(), row.ext);
        EXPECT_EQ(v->classOverrideCount(), 2);
        EXPECT_EQ(v->offTopobj, v->offClassov + 20);
        EXPECT_EQ(v->offConns, v->offTopobj + 2 * row.topStride);
        EXPECT_EQ(v->offPres, v->offConns + 4 * row.connStride);
        // Reading through the strides lands on the right records.
        EXPECT_STREQ(v->classOverrideName(1), "MyField");
        EXPECT_EQ(v->topObjectId(1), 2);
        EXPECT_STREQ(v->topObjectName(1), "Helper");
        EXPECT_STREQ(v->topObjectLabel(0), row.version == 3 ? "Ctl" : "");
        EXPECT_EQ(v->connKind(1), JXNB_CONN_ACTION);
        EXPECT_STREQ(v->connMember(3), "broken");
        EXPECT_EQ(v->connScope(1), row.version == 3 ? 8u : 0u);
        EXPECT_EQ(v->refSpace(v->connDst(3)), JXNB_REF_VIEW);
        EXPECT_EQ(v->refB(v->connDst(3)), 7);
        // The string storage starts right after the last section.
        EXPECT_STREQ(v->str(0), "");
        EXPECT_EQ(v->buf[v->offBlob], 0);
    }
}

TEST(RscV2Open, VersionThreeWithoutSectionsStoresStringsAfterThePres) {
    V2 x = formsV2(3);
    x.sections.clear();
    Exact e(file(formsClassic(true), x));
    Ref<JXRscV2> v = e.open();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->extCount(), 0);
    EXPECT_EQ(v->offExt, v->offPres + 8 + 4 * 2);
    EXPECT_EQ(v->offBlob, v->offExt);
    EXPECT_STREQ(v->formName(0), "MAIN");
}

TEST(RscV2Sections, WalksSectionsWithTheirPadding) {
    Exact e(formsFile(3));
    Ref<JXRscV2> v = e.open();
    ASSERT_TRUE(v);
    const char* tags[] = {"NAME", "ATTR", "OWNR", "MENU", "XTRA"};
    for (int32_t i = 0; i < 5; ++i) {
        const uint32_t t = v->extTag(i);
        const char got[5] = {char(t >> 24), char(t >> 16), char(t >> 8), char(t), 0};
        EXPECT_STREQ(got, tags[i]);
        EXPECT_EQ(v->extBody(i), v->extAt(i) + 8);
    }
    EXPECT_EQ(v->extSize(2), 3u);
    EXPECT_EQ(v->extAt(3), v->extAt(2) + 8 + 4);  // the odd body is padded
    EXPECT_EQ(v->rdU16(v->extBody(3)), 3u);
}

// ---- variant choice ----------------------------------------------------------------------------------
TEST(RscV2Select, ChoosesByClassChainThenOrientation) {
    struct Row {
        const char* what;
        std::vector<Variant> variants;
        int32_t klass, orient;
        int32_t tree, gotClass, gotOrient;
    };
    const std::vector<Variant> three = {{1, 0, 1}, {3, 1, 2}, {3, 2, 3}};
    const std::vector<Variant> anyOnly = {{0, 0, 1}, {0, 2, 2}};
    const Row rows[] = {
        {"phone landscape: exact", three, 3, 2, 3, 3, 2},
        {"phone portrait: exact", three, 3, 1, 2, 3, 1},
        {"phone, no orientation: the first phone variant", three, 3, 0, 2, 3, 1},
        {"tablet portrait: desktop without orientation", three, 2, 1, 1, 1, 0},
        {"any class: desktop", three, 0, 0, 1, 1, 0},
        {"desktop landscape: desktop without orientation", three, 1, 2, 1, 1, 0},
        {"only class 0: found at the last step", anyOnly, 3, 1, 1, 0, 0},
        {"only class 0, landscape asked: exact", anyOnly, 2, 2, 2, 0, 2},
        {"class outside the table: chain of any", three, 9, 0, 1, 1, 0},
        {"the earlier class wins over orientation", {{2, 0, 1}, {1, 2, 2}}, 2, 2, 1, 2, 0},
        {"exact beats none beats opposite", {{3, 2, 1}, {3, 0, 2}, {3, 1, 3}}, 3, 1, 3, 3, 1},
        {"none beats opposite", {{3, 2, 1}, {3, 0, 2}}, 3, 1, 2, 3, 0},
        {"opposite when nothing else", {{3, 2, 1}}, 3, 1, 1, 3, 2},
        {"ties go to the earlier variant", {{3, 1, 2}, {3, 1, 1}}, 3, 1, 2, 3, 1},
        {"no variant at all", {}, 1, 0, -1, -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes b = variantsFile(row.variants);
        Exact e(b);
        Ref<JXRscV2> v = e.open();
        ASSERT_TRUE(v);
        int32_t gotClass = 99, gotOrient = 99;
        EXPECT_EQ(v->selectTreeOriented(0, row.klass, row.orient, &gotClass, &gotOrient), row.tree);
        EXPECT_EQ(gotClass, row.gotClass);
        EXPECT_EQ(gotOrient, row.gotOrient);

        // The document's choice walks the same chain and agrees.
        Ref<JXRscDoc> d = JXRscReader::read(b.data(), int32_t(b.size()));
        ASSERT_TRUE(d);
        int32_t docClass = 99, docOrient = 99;
        JXRscTree* t = JXRsc::selectTree(d, 0, row.klass, row.orient, &docClass, &docOrient);
        EXPECT_EQ(t ? d->indexOfTree(t) : -1, row.tree);
        EXPECT_EQ(docClass, row.gotClass);
        EXPECT_EQ(docOrient, row.gotOrient);
    }
}

TEST(RscV2Select, AgreesWithTheDocumentForEveryClassAndOrientation) {
    for (int version : {1, 2, 3}) {
        Bytes b = formsFile(version);
        Exact e(b);
        Ref<JXRscV2> v = e.open();
        Ref<JXRscDoc> d = JXRscReader::read(b.data(), int32_t(b.size()));
        ASSERT_TRUE(v && d);
        // From version 2 on, form 0 has variants on trees 0 to 2 (which serve no
        // form of their own) and tree 3 has no form record: it serves itself.
        for (int32_t form = 0; form < 4; ++form) {
            for (int32_t klass = 0; klass < 4; ++klass) {
                for (int32_t orient = 0; orient < 3; ++orient) {
                    SCOPED_TRACE(::testing::Message() << "version " << version << " form " << form << " class "
                                                      << klass << " orient " << orient);
                    int32_t vc = 0, vo = 0, dc = 0, dor = 0;
                    const int32_t vt = v->selectTreeOriented(form, klass, orient, &vc, &vo);
                    JXRscTree* t = JXRsc::selectTree(d, form, klass, orient, &dc, &dor);
                    EXPECT_EQ(t ? d->indexOfTree(t) : -1, vt);
                    EXPECT_EQ(dc, vc);
                    EXPECT_EQ(dor, vo);
                }
            }
        }
    }
}

// A tree that no form record lists is a form of its own, as in the document;
// the accessor once answered "no tree" for it.
TEST(RscV2Select, TreeWithoutFormRecordServesItself) {
    Exact e(formsFile(3));
    Ref<JXRscV2> v = e.open();
    int32_t c = 9, o = 9;
    EXPECT_EQ(v->selectTreeOriented(3, 3, 2, &c, &o), 3);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(o, 0);
    EXPECT_EQ(v->selectTree(3, 2, &c), 3);
    EXPECT_EQ(c, 0);
    // Every connection breaks: no map for tree 3, and a view reference into tree 0.
    EXPECT_EQ(v->validate(3, 1, nullptr, 0), 4);
    // A tree that serves a form as a variant is no form of its own.
    EXPECT_EQ(v->selectTreeOriented(1, 3, 1, &c, &o), -1);
    EXPECT_EQ(c, -1);
}

TEST(RscV2Select, SelectTreeIgnoresOrientationAndVersionOneTakesFormIds) {
    Exact e(formsFile(3));
    Ref<JXRscV2> v = e.open();
    int32_t c = 0;
    EXPECT_EQ(v->selectTree(0, 3, &c), 1);  // the first phone variant
    EXPECT_EQ(c, 3);
    EXPECT_EQ(v->selectTree(0, 2, &c), 0);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(v->selectTree(2, 1, &c), -1);
    EXPECT_EQ(c, -1);
    Exact e1(formsFile(1));
    Ref<JXRscV2> v1 = e1.open();
    EXPECT_EQ(v1->selectTree(5, 2, &c), 5);
    EXPECT_EQ(c, 0);
}

TEST(RscV2Select, ChainAndThemeBits) {
    const int32_t chains[5][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 1, 3, 0}, {3, 2, 1, 0}, {0, 1, 2, 3}};
    for (int32_t k = 0; k < 5; ++k)
        for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(JXRscV2::chain(k, s), chains[k][s]) << k << " " << s;
    EXPECT_EQ(JXRscV2::chain(2, 7), 0);
    EXPECT_EQ(JXRscV2::chain(0, -1), 3);
    EXPECT_EQ(JXRscV2::themeBit(3, 2), 2048u);
    EXPECT_EQ(JXRscV2::themeBit(1, 0), 8u);
    EXPECT_EQ(JXRscV2::classOf(0xBFFF), 0x3FFF);
    EXPECT_EQ(JXRscV2::orientOf(0xBFFF), 2);
}

TEST(RscV2Connections, ScopesApplyFromVersionThreeOnly) {
    for (int version : {1, 2, 3}) {
        Exact e(formsFile(version));
        Ref<JXRscV2> v = e.open();
        for (int32_t k = 0; k < 4; ++k)
            for (int32_t o = 0; o < 3; ++o) {
                EXPECT_TRUE(v->connInScope(0, k, o));
                // Connection 1 is scoped to desktop without orientation (bit 3).
                EXPECT_EQ(v->connInScope(1, k, o), version < 3 || (k == 1 && o == 0)) << version << k << o;
            }
    }
}

// ---- logical ids, references, validation -------------------------------------------------------------
TEST(RscV2Refs, ResolvesViewAndLogicalReferences) {
    Bytes b = formsFile(3);
    Exact e(b);
    Ref<JXRscV2> v = e.open();
    EXPECT_EQ(v->objForLogical(0, 2), 3);
    EXPECT_EQ(v->objForLogical(1, 2), -1);
    EXPECT_EQ(v->objForLogical(9, 1), -1);
    // Connection 1's source is (logical, form 0, id 1): it resolves in every variant tree.
    for (int32_t tree = 0; tree < 3; ++tree) EXPECT_EQ(v->resolveView(v->connSrc(1), tree), 1);
    EXPECT_EQ(v->resolveView(v->connSrc(0), 0), -2);  // a top object names no view
    EXPECT_EQ(v->resolveView(v->connDst(3), 0), 7);   // (view, tree 0, object 7)
    EXPECT_EQ(v->resolveView(v->connDst(3), 1), -1);
}

TEST(RscV2Refs, LogicalReferencesIgnoreTheirFormId) {
    V2 x = formsV2(3);
    x.conns[1].src = {4, 42, 1};  // names form 42, which does not exist
    Exact e(file(formsClassic(true), x));
    Ref<JXRscV2> v = e.open();
    EXPECT_EQ(v->resolveView(v->connSrc(1), 2), 1);
}

TEST(RscV2Validate, CountsBrokenConnectionsOfTheChosenTree) {
    Exact e(formsFile(3));
    Ref<JXRscV2> v = e.open();
    struct Row {
        int32_t klass, cap;
        int32_t count;
        std::vector<int32_t> out;
    };
    // Desktop (tree 0): nothing breaks, a view reference is not checked against
    // the tree's objects. Phone (tree 1): logical id 2, which the phone tree
    // lacks, and the view reference into tree 0.
    const Row rows[] = {{1, 8, 0, {}}, {3, 8, 2, {2, 3}}, {3, 1, 2, {2}}, {3, 0, 2, {}}};
    for (const Row& row : rows) {
        int32_t out[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
        EXPECT_EQ(v->validate(0, row.klass, out, row.cap), row.count);
        for (size_t i = 0; i < 8; ++i) EXPECT_EQ(out[i], i < row.out.size() ? row.out[i] : -7) << i;
    }
    EXPECT_EQ(v->validate(1, 1, nullptr, 0), -1);  // tree 1 serves form 0 only
}

// ---- reads stay inside the buffer ---------------------------------------------------------------------
TEST(RscV2Bounds, IndicesAndReferencesPastTheirEndsReadNothingOutside) {
    Exact e(formsFile(3));
    Ref<JXRscV2> v = e.open();
    const int32_t far[] = {-1, 1000, 0x7FFFFFFF};
    for (int32_t i : far) {
        EXPECT_STREQ(v->classOverrideName(i), "") << i;
        EXPECT_STREQ(v->connMember(i), "") << i;
        EXPECT_STREQ(v->topObjectName(i), "") << i;
        EXPECT_STREQ(v->topObjectLabel(i), "") << i;
        EXPECT_EQ(v->extTag(i), 0u) << i;
        EXPECT_EQ(v->topObjectId(i), 0) << i;
        EXPECT_EQ(v->connScope(i), 0u) << i;
    }
    // Just past the counts the records read whatever follows; within the buffer.
    for (int32_t i : {2, 4, 5}) {
        (void)v->classOverrideName(i);
        (void)v->topObjectLabel(i);
        (void)v->connMember(i);
        (void)v->resolveView(v->connDst(i), 0);
        (void)v->extBody(i);
        (void)v->formAt(i);
    }
    EXPECT_STREQ(v->str(0xFFFFFFF0u), "");
    EXPECT_STREQ(v->str(uint32_t(e.n - v->offBlob)), "");
}

TEST(RscV2Bounds, AStringWithoutTerminatorReadsEmpty) {
    V2 x = formsV2(3);
    const uint32_t tail = uint32_t(x.storage.size());
    x.storage.insert(x.storage.end(), {'e', 'n', 'd'});  // no zero byte after it
    x.tops[1].cls = tail;
    Exact e(file(formsClassic(true), x));
    Ref<JXRscV2> v = e.open();
    ASSERT_TRUE(v);
    EXPECT_STREQ(v->topObjectName(1), "");
    EXPECT_STREQ(v->topObjectName(0), "Controller");
}

TEST(RscV2Bounds, SectionSizesThatWouldWrapAreSeenAsTooLong) {
    V2 x = formsV2(3);
    x.sections.insert(x.sections.begin(), Section{"ZZZZ", {}});
    Bytes b = file(formsClassic(true), x);
    for (size_t i = 0; i + 8 <= b.size(); ++i)
        if (std::memcmp(&b[i], "ZZZZ", 4) == 0) put32(b, i + 4, 0xFFFFFFF8u, true);
    EXPECT_FALSE(Exact(b).open());
}
