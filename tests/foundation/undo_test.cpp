#include <gtest/gtest.h>

#include <string>

#include "foundation/UndoManager.h"
#include "support/TestText.h"

namespace {

// A document whose edits register their own reversal, as an editor would.
struct Doc : Object {
    UndoManager* undo = nullptr;
    std::string log;
    int value = 0;

    void setValue(int v) {
        Ref<String> old = String::withI32(value);
        undo->registerUndo(UndoManager::UndoMethod(this, &Doc::restore), old);
        value = v;
    }
    void restore(Object* arg) {
        auto* s = jxCast<String>(arg);
        log += std::string(s->cString()) + ";";
        setValue(std::atoi(s->cString()));
    }
    void mark(Object* arg) { log += std::string(jxCast<String>(arg)->cString()) + ";"; }
};


class UndoTest : public ::testing::Test {
protected:
    void SetUp() override { doc->undo = um; }
    Ref<UndoManager> um = make<UndoManager>();
    Ref<Doc> doc = make<Doc>();
};

TEST_F(UndoTest, UngroupedCallsAreStepsOfTheirOwn) {
    doc->setValue(1);
    doc->setValue(2);
    um->undo();
    EXPECT_EQ(doc->value, 1);
    um->undo();
    EXPECT_EQ(doc->value, 0);
    EXPECT_FALSE(um->canUndo());
    um->redo();
    um->redo();
    EXPECT_EQ(doc->value, 2);
}

TEST_F(UndoTest, GroupRunsItsCallsInReverseOrder) {
    um->beginUndoGrouping();
    um->registerUndo(UndoManager::UndoMethod(doc.get(), &Doc::mark), S("a"));
    um->beginUndoGrouping();  // nested: only the outer end closes the group
    um->registerUndo(UndoManager::UndoMethod(doc.get(), &Doc::mark), S("b"));
    um->endUndoGrouping();
    EXPECT_FALSE(um->canUndo());
    um->endUndoGrouping();
    um->undo();
    EXPECT_EQ(doc->log, "b;a;");
    EXPECT_FALSE(um->canUndo());
}

TEST_F(UndoTest, RedoStepCarriesTheNameAndRedoKeepsOtherRedoSteps) {
    doc->setValue(1);
    um->setActionName(S("One"));
    doc->setValue(2);
    um->setActionName(S("Two"));
    um->undo();
    um->undo();
    ASSERT_TRUE(um->canRedo());
    EXPECT_STREQ(um->redoActionName()->cString(), "One");
    um->redo();
    EXPECT_EQ(doc->value, 1);
    EXPECT_STREQ(um->undoActionName()->cString(), "One");
    EXPECT_STREQ(um->redoActionName()->cString(), "Two");  // redo left the other step
    doc->setValue(7);  // a new action clears redo
    EXPECT_FALSE(um->canRedo());
}

TEST_F(UndoTest, EmptyGroupChangesNothing) {
    doc->setValue(1);
    um->undo();
    um->beginUndoGrouping();
    um->endUndoGrouping();
    EXPECT_FALSE(um->canUndo());
    EXPECT_TRUE(um->canRedo());
}

TEST_F(UndoTest, UndoClosesAnOpenGroupFirst) {
    doc->setValue(1);
    um->beginUndoGrouping();
    doc->setValue(2);
    um->undo();  // closes the open group, then undoes exactly it
    EXPECT_EQ(doc->value, 1);
    EXPECT_EQ(um->groupingLevel(), 0u);

    um->beginUndoGrouping();  // still empty: discarded, previous step undone
    um->undo();
    EXPECT_EQ(doc->value, 0);
}

TEST_F(UndoTest, SetActionNameOutsideAGroup) {
    um->setActionName(S("Nothing"));  // empty stack: no effect
    EXPECT_EQ(um->undoActionName().get(), nullptr);
    doc->setValue(3);
    um->setActionName(S("Set"));
    EXPECT_STREQ(um->undoActionName()->cString(), "Set");
}

TEST_F(UndoTest, DisabledRegistrationAndLimit) {
    um->disableUndoRegistration();
    doc->setValue(1);
    EXPECT_FALSE(um->canUndo());
    um->enableUndoRegistration();
    um->enableUndoRegistration();
    EXPECT_TRUE(um->isUndoRegistrationEnabled());

    um->limit = 2;
    doc->setValue(2);
    doc->setValue(3);
    doc->setValue(4);
    um->undo();
    um->undo();
    EXPECT_EQ(doc->value, 2);
    EXPECT_FALSE(um->canUndo());  // the oldest step was dropped
}

TEST_F(UndoTest, RemoveAllActionsDuringAnOpenGroup) {
    um->beginUndoGrouping();
    doc->setValue(1);
    um->removeAllActions();
    EXPECT_EQ(um->groupingLevel(), 0u);
    um->endUndoGrouping();
    EXPECT_FALSE(um->canUndo());
    EXPECT_STREQ(um->description()->cString(), "<UndoManager>(0, 0, 0, 0)");
}

TEST_F(UndoTest, CallsWhoseTargetDiedAreSkipped) {
    {
        Ref<Doc> gone = make<Doc>();
        gone->undo = um;
        gone->setValue(5);
    }
    um->undo();  // must not touch the freed target
    EXPECT_FALSE(um->canRedo());
}

TEST_F(UndoTest, StateDuringUndoAndRedo) {
    struct Watcher : Object {
        UndoManager* um = nullptr;
        std::string seen;
        void look(Object*) {
            seen += um->isUndoing() ? "U" : um->isRedoing() ? "R" : "N";
            um->registerUndo(UndoManager::UndoMethod(this, &Watcher::look), nullptr);
        }
    };
    Ref<Watcher> w = make<Watcher>();
    w->um = um;
    um->registerUndo(UndoManager::UndoMethod(w.get(), &Watcher::look), nullptr);
    um->undo();
    um->redo();
    EXPECT_EQ(w->seen, "UR");
    EXPECT_FALSE(um->isUndoing());
}

}  // namespace
