// The pasteboard (typed entries, owned copies, change counting) and drag
// sessions with their destinations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/String.h"
#include "toolkit/core/JXPasteboard.h"
#include "support/TestText.h"

namespace {

// Building a std::string from null is undefined, so null gets a visible text of its own. That also
// keeps a missing value distinct from an empty one in the comparisons.
std::string str(const char* s) { return s ? s : "(null)"; }

TEST(Pasteboard, NewPasteboardIsEmpty) {
    Ref<JXPasteboard> pb = make<JXPasteboard>();
    // The figure in the description is the change count, 0 before the first write.
    EXPECT_EQ(describe(pb), "<JXPasteboard>(0)");
    EXPECT_EQ(pb->typeCount(), 0);
    EXPECT_EQ(pb->text(), nullptr);
    EXPECT_FALSE(pb->hasType(JX_PASTEBOARD_TEXT));
    EXPECT_EQ(pb->entryForType("x").get(), nullptr);
    // An ordinal past the end gives "" and not null, unlike text(), which is null when there is no
    // such entry.
    EXPECT_STREQ(pb->typeAt(0), "");
}

TEST(Pasteboard, WritesReplaceByTypeAndKeepFirstWrittenOrder) {
    Ref<JXPasteboard> pb = make<JXPasteboard>();
    pb->writeText("a");
    pb->writeText("b");
    EXPECT_EQ(pb->typeCount(), 1);
    // Replacing an entry counts as a change just as adding one does: two writes make 2, and the
    // three below bring it to 5.
    EXPECT_EQ(pb->changeCount(), 2);
    EXPECT_EQ(str(pb->text()), "b");
    EXPECT_STREQ(pb->typeAt(0), "public.utf8-plain-text");

    pb->setString("<b>x</b>", "public.html");
    pb->setString("upper", "PUBLIC.HTML");  // types are case-sensitive: a second entry
    pb->setString("again", JX_PASTEBOARD_TEXT);  // keeps its first position
    EXPECT_EQ(pb->typeCount(), 3);
    EXPECT_STREQ(pb->typeAt(0), JX_PASTEBOARD_TEXT);
    EXPECT_STREQ(pb->typeAt(1), "public.html");
    EXPECT_STREQ(pb->typeAt(2), "PUBLIC.HTML");
    EXPECT_STREQ(pb->typeAt(3), "");
    // 65537 cut to 16 bits is 1, so this reads the second entry instead of falling past the end.
    EXPECT_STREQ(pb->typeAt(65536 + 1), "public.html");  // ordinals are 16-bit
    EXPECT_EQ(str(pb->stringForType("public.html")), "<b>x</b>");
    EXPECT_EQ(str(pb->text()), "again");
    EXPECT_EQ(pb->changeCount(), 5);
    EXPECT_EQ(describe(pb), "<JXPasteboard>(5)");

    // This reference keeps the entry alive on its own, which the check after clearContents depends
    // on.
    Ref<JXPasteboardEntry> e = pb->entryForType("PUBLIC.HTML");
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->data(), "upper");

    pb->clearContents();
    EXPECT_EQ(pb->typeCount(), 0);
    EXPECT_EQ(pb->changeCount(), 6);
    pb->clearContents();  // still counts on an empty pasteboard
    EXPECT_EQ(pb->changeCount(), 7);
    EXPECT_STREQ(e->data(), "upper");  // an entry handed out stays whole
}

TEST(Pasteboard, PreferredType) {
    Ref<JXPasteboard> pb = make<JXPasteboard>();
    EXPECT_EQ(pb->preferredType("a", "b"), nullptr);
    pb->setString("2", "b");
    // The first choice is absent, so the second one is given. Once both are present the order of
    // the arguments decides, not the order of writing: "b" was written first, but "a" wins.
    EXPECT_EQ(str(pb->preferredType("a", "b")), "b");
    pb->setString("1", "a");
    const char* a = "a";
    // EXPECT_EQ on two char pointers compares the addresses, which is the point here.
    EXPECT_EQ(pb->preferredType(a, "b"), a);  // the caller's own pointer
}

// Entries keep their own copies: the caller may change or free its text at once.
TEST(Pasteboard, EntriesOwnCopiesOfCallerText) {
    Ref<JXPasteboard> pb = make<JXPasteboard>();
    char* type = static_cast<char*>(std::malloc(16));
    char* data = static_cast<char*>(std::malloc(16));
    std::strcpy(type, "my.type");
    std::strcpy(data, "payload");
    // The data comes first and the type second. Both buffers are changed and then freed below, so
    // a stored pointer would read wrong or released memory.
    pb->setString(data, type);
    std::strcpy(data, "changed");
    std::strcpy(type, "other.t");
    std::free(data);
    std::free(type);
    EXPECT_TRUE(pb->hasType("my.type"));
    EXPECT_EQ(str(pb->stringForType("my.type")), "payload");

    // Writing an entry's own text back to it reads it before replacing it.
    pb->writeText("self");
    // text() points into the entry that this call replaces, so the new copy has to be made before
    // the old text is let go.
    pb->writeText(pb->text());
    EXPECT_EQ(str(pb->text()), "self");
    // The same hazard with a type name as the data: "my.type" is the first entry's type and
    // becomes the content of another entry.
    pb->setString(pb->typeAt(0), "copy-of-type");
    EXPECT_EQ(str(pb->stringForType("copy-of-type")), "my.type");

    // Null data is stored as an empty text, so the type does exist afterwards. A null type, below,
    // makes the whole write do nothing.
    pb->setString(nullptr, "empty");
    EXPECT_EQ(str(pb->stringForType("empty")), "");
    const int32_t before = pb->changeCount();
    pb->setString("x", nullptr);  // no type: nothing stored, nothing counted
    EXPECT_EQ(pb->changeCount(), before);
    EXPECT_FALSE(pb->hasType(nullptr));
}

TEST(Pasteboard, GeneralIsOneObject) {
    Ref<JXPasteboard> a = JXPasteboard::general();
    Ref<JXPasteboard> b = JXPasteboard::general();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(gJXGeneralPasteboard.get(), a.get());
    EXPECT_TRUE(JXPasteboard::streq("abc", "abc"));
    EXPECT_FALSE(JXPasteboard::streq("abc", "abC"));
    // A string that is a prefix of the other is not equal to it, so the comparison has to include
    // the end of both.
    EXPECT_FALSE(JXPasteboard::streq("abc", "abcd"));
}

// ---- drag sessions ----

struct Destination : Object, JXDragDestination {
    // The operations this destination would take, as a bit mask. The default 0 refuses every drag.
    int32_t accepts = 0;
    bool performResult = true;
    int entered = 0, performed = 0;
    std::string seenText;
    int32_t dragEntered(JXDragSession* s) override {
        ++entered;
        return accepts;
    }
    // The text is read through the session at the moment of the drop, which shows that the
    // pasteboard is still reachable from there.
    bool dragPerform(JXDragSession* s) override {
        ++performed;
        seenText = str(s->stringForType(JX_PASTEBOARD_TEXT));
        return performResult;
    }
};

TEST(DragSession, NewSession) {
    Ref<JXDragSession> s = make<JXDragSession>();
    EXPECT_EQ(describe(s), "<JXDragSession>(1, 0, 0, 0)");
    EXPECT_FALSE(s->hasType(JX_PASTEBOARD_TEXT));  // no pasteboard
    EXPECT_EQ(s->stringForType(JX_PASTEBOARD_TEXT), nullptr);
    EXPECT_FALSE(s->canDrop());
    s->setHotSpot(-4, 9);
    // The last two figures are the hot spot, and negative values are kept.
    EXPECT_EQ(describe(s), "<JXDragSession>(1, 0, -4, 9)");
}

struct OpRow { int32_t allowed, accepts, agreed; };

// The agreed operation is the bits both masks share: copy and move against move and link leaves
// move. More than one may remain, as the row of sevens shows, so the result is a mask and not a
// single choice.
TEST(DragSession, OperationIsWhatBothSidesAllow) {
    const OpRow rows[] = {
        {JX_DRAG_COPY | JX_DRAG_MOVE, JX_DRAG_MOVE | JX_DRAG_LINK, JX_DRAG_MOVE},
        {JX_DRAG_COPY | JX_DRAG_MOVE, JX_DRAG_LINK, JX_DRAG_NONE},
        {JX_DRAG_COPY, JX_DRAG_COPY | JX_DRAG_MOVE | JX_DRAG_LINK, JX_DRAG_COPY},
        {7, 7, 7},
        {0, 7, 0},
    };
    for (const auto& r : rows) {
        Ref<JXPasteboard> pb = make<JXPasteboard>();
        pb->writeText("dragged");
        Ref<Object> source = make<Object>();
        Ref<JXDragSession> s = JXDragSession::begin(source, pb, r.allowed);
        Ref<Destination> d = make<Destination>();
        d->accepts = r.accepts;
        EXPECT_EQ(s->enter(d.get()), r.agreed);
        EXPECT_EQ(s->operation(), r.agreed);
        EXPECT_EQ(s->canDrop(), r.agreed != 0);
        // performResult is true by default, so deliver's answer depends here on the agreement
        // alone.
        EXPECT_EQ(s->deliver(d.get()), r.agreed != 0);
        EXPECT_EQ(d->performed, r.agreed != 0 ? 1 : 0);  // never called without an operation
        if (r.agreed) {
            EXPECT_EQ(d->seenText, "dragged");
        }
    }
}

TEST(DragSession, LastDestinationEnteredDecides) {
    Ref<JXPasteboard> pb = make<JXPasteboard>();
    pb->setString("file:///tmp/a", "public.file-url");
    Ref<Object> source = make<Object>();
    Ref<JXDragSession> s = JXDragSession::begin(source, pb, JX_DRAG_COPY | JX_DRAG_MOVE);
    EXPECT_TRUE(s->hasType("public.file-url"));
    EXPECT_EQ(str(s->stringForType("public.file-url")), "file:///tmp/a");
    EXPECT_EQ(s->source(), source.get());
    EXPECT_EQ(s->pasteboard(), pb.get());

    Ref<Destination> yes = make<Destination>(), no = make<Destination>();
    yes->accepts = JX_DRAG_COPY;
    yes->performResult = false;
    EXPECT_EQ(s->enter(yes.get()), JX_DRAG_COPY);
    // This destination accepts nothing, and entering it replaces the agreement reached with the
    // previous one.
    EXPECT_EQ(s->enter(no.get()), JX_DRAG_NONE);
    // deliver goes by the session's current operation, not by what the destination passed to it
    // once accepted.
    EXPECT_FALSE(s->deliver(yes.get()));  // the agreement is gone
    EXPECT_EQ(yes->performed, 0);
    EXPECT_EQ(s->enter(yes.get()), JX_DRAG_COPY);
    EXPECT_FALSE(s->deliver(yes.get()));  // the destination's own answer
    EXPECT_EQ(yes->performed, 1);
    EXPECT_EQ(yes->entered, 2);  // deliver does not enter again
    // Entering null clears the operation, so the deliver that follows has nothing to perform and
    // does not touch the null destination.
    EXPECT_EQ(s->enter(nullptr), JX_DRAG_NONE);
    EXPECT_FALSE(s->deliver(nullptr));
}

TEST(DragSession, HoldsSourceAndPasteboardUntilDestroyed) {
    Weak<Object> source;
    Weak<JXPasteboard> board;
    {
        Ref<JXDragSession> s;
        {
            Ref<Object> src = make<Object>();
            Ref<JXPasteboard> pb = make<JXPasteboard>();
            source = src.get();
            board = pb.get();
            // When the inner block ends, the session is the sole owner of both objects. The weak
            // references observe that without keeping anything alive.
            s = JXDragSession::begin(src, pb, JX_DRAG_COPY);
        }
        EXPECT_TRUE(source);
        EXPECT_TRUE(board);
    }
    EXPECT_FALSE(source);
    EXPECT_FALSE(board);
}

}  // namespace
