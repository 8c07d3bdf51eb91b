// Every class of the library made by its name is a whole object: its shared
// operations and the accessors that read its state answer without crashing,
// as they do for an object the class's own constructor made.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Data.h"
#include "foundation/IndexSet.h"
#include "foundation/Map.h"
#include "foundation/Object.h"
#include "foundation/Progress.h"
#include "foundation/String.h"
#include "foundation/UndoManager.h"
#include "foundation/Url.h"
#include "toolkit/controls/JXComboBox.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXColor.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXPasteboard.h"
#include "toolkit/core/JXViewDriver.h"
#include "toolkit/panels/JXDate.h"
#include "toolkit/panels/JXKeyValueStore.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXTabView.h"

namespace {

// The registry's own list: every class that can be made by name.
std::vector<const char*> registeredNames() {
    std::vector<const char*> names;
    // The walk ends at the first index where jxClassAt answers null, so no separate count has to
    // be kept in step with the registry. The vector holds the name pointers themselves, not copies
    // of the text.
    for (uint32_t i = 0; const ClassInfo* c = jxClassAt(i); ++i) names.push_back(c->name);
    return names;
}

// The result is null when no object could be made from the name, so callers check it before the
// first use.
Ref<Object> byName(const char* name) { return Object::newInstanceOfClass(String::withCString(name)); }

// An application made by name installs the platform's driver, as one made
// plainly does; the cases after these expect none.
class MadeByName : public ::testing::Test {
protected:
    // gtest constructs the fixture afresh for each test, so the two members below hold the globals
    // as they were before the body ran. Writing them back undoes whatever an application made
    // during the body installed.
    void TearDown() override {
        gDriver = driver;
        gApp = app;
    }
    // These are strong references: a driver or application the globals let go of during the body
    // is still alive to be put back.
    Ref<JXViewDriver> driver = gDriver;
    Ref<JXApplication> app = gApp;
};

TEST_F(MadeByName, EveryClassAnswersItsSharedOperations) {
    const std::vector<const char*> names = registeredNames();
    // Without this check an empty registry would pass, since the loop below would have nothing to
    // run over. The names are turned into std::string so that the text is compared and not the
    // pointers.
    ASSERT_NE(std::find_if(names.begin(), names.end(), [](const char* n) { return std::string(n) == "Url"; }),
              names.end());
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Ref<Object> o = byName(name);
        // The lines below dereference o, so this has to stop the test. The first class that cannot
        // be made therefore hides the result of the classes after it.
        ASSERT_TRUE(o) << name << " cannot be made by name";
        EXPECT_STREQ(o->className()->cString(), name);
        EXPECT_TRUE(o->description());
        // No particular hash is expected. Two calls on an unchanged object must agree, which an
        // uninitialised field or a value made up per call would break.
        EXPECT_EQ(o->hash(), o->hash());
        EXPECT_TRUE(o->equals(o));
        EXPECT_FALSE(o->equals(nullptr));
        // Copying is tried where the class declares it. The copy has to be of the original's class
        // or one derived from it, and must itself describe and hash without trouble, so a copy
        // that leaves parts unset shows up here too.
        if (_wqc_obj_conforms(o, Protocol::Copying)) {
            Ref<Object> c = jxCopy(o);
            ASSERT_TRUE(c);
            EXPECT_TRUE(c->isKindOf(o->isa()));
            EXPECT_TRUE(c->description());
            EXPECT_EQ(c->hash(), c->hash());
        }
        // The cast yields null for a class that is not Enumerable, which skips the walk. The
        // length is read once before the loop, and the elements are fetched just to prove that
        // enumLength promises no index enumAt cannot serve.
        if (auto* e = dynamic_cast<Enumerable*>(o.get())) {
            for (uint32_t i = 0, n = e->enumLength(); i < n; ++i) e->enumAt(i);
        }
        // The question is about the compare operation itself, so jxCompare runs just on classes
        // that provide it. An object must rank equal to itself, hence 0.
        if (jxProvides(o, Protocol::Comparable, JX_OP_COMPARE)) EXPECT_EQ(jxCompare(o, o), 0);
        // A second object of the class differs from the first unless the
        // class compares contents.
        Ref<Object> other = byName(name);
        EXPECT_EQ(other->hash(), other->hash());
        // The answer is dropped because either one is legitimate. What counts is that equality
        // runs over two separate objects in their initial state, a path that comparing an object
        // with itself may cut short.
        other->equals(o);
    }
}

// The accessors that read a class's state, on an object made by name: each
// reads the field values the class declares, never a missing part.
template <class T, class F>
std::pair<const char*, std::function<void(Object*)>> reads(F f) {
    // The name and the cast both come from T, so a case cannot ask for one class by name and then
    // check another. The lambda hides T, which lets cases for unrelated classes share one array.
    return {T::staticClass()->name, [f](Object* o) {
                T* t = jxCast<T>(o);
                // ASSERT returns from this lambda alone: a failed cast records a failure and skips
                // f, and the loop that called it goes on with the next class.
                ASSERT_TRUE(t);
                f(t);
            }};
}

TEST_F(MadeByName, AccessorsReadTheDeclaredInitialState) {
    // A call whose result is dropped just has to return. Values are compared where the initial
    // state is definite, such as a count of 0 or an empty text.
    const std::pair<const char*, std::function<void(Object*)>> cases[] = {
        reads<Data>([](Data* d) { EXPECT_EQ(d->length(), 0u); d->hexString(); d->stringValue(); }),
        reads<Map>([](Map* m) { EXPECT_EQ(m->count(), 0u); EXPECT_EQ(m->allKeys()->count(), 0u); m->allValues(); }),
        reads<IndexSet>([](IndexSet* s) {
            // An empty set reports -1 for both ends, which cannot be mistaken for index 0.
            EXPECT_EQ(s->count(), 0); EXPECT_EQ(s->firstIndex(), -1); EXPECT_EQ(s->lastIndex(), -1);
            EXPECT_FALSE(s->containsIndex(0)); EXPECT_STREQ(s->description()->cString(), "()");
        }),
        reads<Range>([](Range* r) { EXPECT_EQ(r->end(), 0); EXPECT_TRUE(r->isEmpty()); }),
        reads<Progress>([](Progress* p) {
            p->fractionCompleted(); p->fractionPerMille(); p->isFinished(); p->isIndeterminate();
        }),
        reads<UndoManager>([](UndoManager* u) {
            EXPECT_FALSE(u->canUndo()); EXPECT_FALSE(u->canRedo()); u->undoActionName(); u->redoActionName();
        }),
        reads<JXColor>([](JXColor* c) { c->toHex(); c->luminance(); c->isDark(); }),
        reads<JXImage>([](JXImage* i) { EXPECT_EQ(i->width(), 0); EXPECT_EQ(i->height(), 0); }),
        reads<JXDate>([](JXDate* d) {
            EXPECT_EQ(d->weekday(), 4); EXPECT_EQ(d->zoneOffsetMinutes(), 0); d->dayNumber(); d->epochSeconds();
        }),
        reads<AttributedString>([](AttributedString* a) {
            EXPECT_EQ(a->length(), 0); EXPECT_EQ(a->runCount(), 0u); EXPECT_STREQ(a->text()->cString(), "");
            a->copy();
        }),
        reads<AttrRun>([](AttrRun* r) { EXPECT_EQ(r->length, 0); }),
        reads<JXTextView>([](JXTextView* t) {
            EXPECT_EQ(t->length(), 0); EXPECT_STREQ(t->text()->cString(), ""); t->attributedText();
        }),
        reads<JXPopUpButton>([](JXPopUpButton* b) {
            EXPECT_EQ(b->count(), 0); b->selectedIndex(); b->selectedTag(); b->selectedTitle(); b->nativeItemCount();
        }),
        reads<JXPopUpItem>([](JXPopUpItem* i) { i->title(); i->tag(); }),
        reads<JXComboBox>([](JXComboBox* c) {
            // The comparison is with "", so a null text would fail here as well as a non-empty
            // one.
            EXPECT_STREQ(c->text(), ""); c->completion(); c->completionIndex(); c->count(); c->matchCount();
        }),
        reads<JXComboItem>([](JXComboItem* i) { EXPECT_STREQ(i->text(), ""); }),
        reads<JXTabView>([](JXTabView* t) {
            EXPECT_EQ(t->count(), 0); t->selectedIndex(); t->selectedContent(); t->selectedLabel(); t->strip();
        }),
        reads<JXMenuItem>([](JXMenuItem* m) { EXPECT_STREQ(m->title(), ""); m->name(); m->actionName(); }),
        reads<JXMenu>([](JXMenu* m) { EXPECT_STREQ(m->title(), ""); EXPECT_EQ(m->items()->count(), 0u); }),
        reads<JXMenuBar>([](JXMenuBar* m) { EXPECT_EQ(m->menus()->count(), 0u); }),
        reads<JXPasteboardEntry>([](JXPasteboardEntry* e) { e->type(); e->data(); }),
        reads<JXPasteboard>([](JXPasteboard* p) { p->changeCount(); p->text(); p->typeCount(); }),
        reads<JXKVEntry>([](JXKVEntry* e) { EXPECT_STREQ(e->key(), ""); e->str(); }),
        reads<JXKeyValueStore>([](JXKeyValueStore* s) { s->domainName(); }),
    };
    for (const auto& [name, check] : cases) {
        SCOPED_TRACE(name);
        Ref<Object> o = byName(name);
        // Unlike the check inside reads, this one ends the whole test, so the remaining cases are
        // not run.
        ASSERT_TRUE(o);
        check(o.get());
    }
}

// A Url made by name is the empty URL: every part reads as it does for
// Url::withCString("").
TEST_F(MadeByName, UrlReadsAsTheEmptyUrl) {
    // The temporary reference from byName lives until the end of this statement. By then made
    // holds its own, so the raw pointer passed to the cast does not dangle.
    Ref<Url> made = jxCast<Url>(byName("Url").get());
    ASSERT_TRUE(made);
    Ref<Url> plain = make<Url>();
    Ref<Url> empty = Url::withCString("");
    // Both ways of making a Url without text are held against the one made from "", so the
    // expected parts are not spelled out here.
    for (Url* u : {made.get(), plain.get()}) {
        // Each part is kept in a Ref, so the strings stay alive while the loop below reads their
        // characters.
        struct Part { const char* what; Ref<String> got, want; } parts[] = {
            {"text", u->toString(), empty->toString()},
            {"scheme", u->scheme(), empty->scheme()},
            {"host", u->host(), empty->host()},
            {"path", u->path(), empty->path()},
            {"query", u->query(), empty->query()},
            {"lastPathComponent", u->lastPathComponent(), empty->lastPathComponent()},
            {"pathExtension", u->pathExtension(), empty->pathExtension()},
            {"filePath", u->filePath(), empty->filePath()},
            {"redacted", u->_redacted(), empty->_redacted()},
        };
        for (const Part& p : parts) {
            // A part may be null as long as it is null on both sides. This has to be an ASSERT,
            // because the next line dereferences got whenever want is set.
            ASSERT_EQ(bool(p.got), bool(p.want)) << p.what;
            if (p.want) EXPECT_STREQ(p.got->cString(), p.want->cString()) << p.what;
        }
        EXPECT_EQ(u->port(), empty->port());
        EXPECT_EQ(u->isFileURL(), empty->isFileURL());
        EXPECT_STREQ(u->description()->cString(), empty->description()->cString());
        EXPECT_STREQ(u->noTransportWarning()->cString(), empty->noTransportWarning()->cString());
        u->fetch(nullptr);  // no transport here: completes at once with status 0
    }
}

}  // namespace
