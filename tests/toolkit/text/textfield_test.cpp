// The text field: typing through the window's focus, change reporting (only
// real changes), the template, placeholder and secure entry, submitting, the
// 127-byte cut, and program-set text reaching the native entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "support/ControlHarness.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/text/JXTextField.h"

using jxtest::ActionCounter;
using jxtest::ControlHarness;

namespace {

// The field's callbacks and the event tap, recorded.
struct FieldLog : Object {
    std::vector<std::string> changes;  // text at each onChange
    int submits = 0;
    std::vector<Ref<JXEvent>> tapped;  // copies of the events handed to the tap
    void changed(JXTextField* f) { changes.push_back(f->text()); }
    void submitted(JXTextField*) { ++submits; }
    void tap(JXEvent* e) {
        Ref<JXEvent> copy = make<JXEvent>();
        copy->kind = e->kind, copy->x = e->x, copy->y = e->y, copy->key = e->key;
        copy->modifiers = e->modifiers, copy->handle = e->handle, copy->a = e->a, copy->b = e->b;
        copy->data = e->data;
        tapped.push_back(copy);
    }
    std::vector<Ref<JXEvent>> textEvents() const {
        std::vector<Ref<JXEvent>> out;
        for (const auto& e : tapped)
            if (e->kind == JXEventTextChanged) out.push_back(e);
        return out;
    }
};

const char* textOf(JXEvent* e) {
    auto* s = jxCast<String>(e->data.get());
    return s ? s->cString() : nullptr;
}

class TextFieldTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void SetUp() override { log = make<FieldLog>(); }
    void TearDown() override {
        gEventTap = nullptr;
        gInputReplay = false;
        h.close();
    }
    // A focused field at (10, 10), with callbacks and the tap recorded.
    Ref<JXTextField> openField(std::set<int32_t> selfDrawn = {}) {
        h.open(GetParam(), std::move(selfDrawn));
        Ref<JXTextField> f = h.add(make<JXTextField>(), {10, 10, 200, 24});
        f->setOnChange(JXTextField::Callback(log.get(), &FieldLog::changed));
        gEventTap = Bound<void(JXEvent*)>(log.get(), &FieldLog::tap);
        h.window->makeFirstResponder(f);
        return f;
    }

    ControlHarness h;
    Ref<FieldLog> log;
};

TEST_P(TextFieldTest, TypingEditsTheBufferAndReportsEachChange) {
    Ref<JXTextField> f = openField();
    EXPECT_EQ(h.window->firstResponder(), f.get());
    h.type("hi!");
    EXPECT_STREQ(f->text(), "hi!");
    EXPECT_EQ(f->caret(), 3);
    EXPECT_EQ(log->changes, (std::vector<std::string>{"h", "hi", "hi!"}));
    h.key(8);  // backspace
    EXPECT_STREQ(f->text(), "hi");
    EXPECT_EQ(log->changes.back(), "hi");

    auto events = log->textEvents();
    ASSERT_EQ(events.size(), 4u);
    for (const auto& e : events) {
        EXPECT_EQ(e->a, f->index());
        EXPECT_EQ(e->x, 0);
        EXPECT_EQ(e->y, 0);
        EXPECT_EQ(e->key, 0);
        EXPECT_EQ(e->modifiers, 0);
        EXPECT_EQ(e->handle, 0);
        EXPECT_EQ(e->b, 0);
    }
    EXPECT_STREQ(textOf(events[0]), "h");
    EXPECT_STREQ(textOf(events[3]), "hi");  // the text at the time of the change
}

// Keys the editor refuses (a template mismatch, backspace at the start, a
// full buffer) change nothing, so nothing is reported, whether the build's
// editor consumes them or not.
TEST_P(TextFieldTest, RefusedKeysReportNothing) {
    struct Case {
        const char* what;
        const char* valid;  // null: no template
        const char* start;
        const char* typed;
        const char* text;
        int changes;
    } cases[] = {
        {"digits", "999", "", "1a2", "12", 2},
        {"upper or space", "AAA", "", "aB c", "B ", 2},
        {"letters", "aa9", "", "x1Y2", "xY2", 3},
        {"free beyond the template", "9", "", "1x#", "1x#", 3},
        {"other template bytes accept all", "-?", "", "#%", "#%", 2},
        {"backspace at the start", nullptr, "", "\b\b", "", 0},
        {"full buffer", nullptr, "127", "z", "127", 0},
    };
    for (const Case& c : cases) {
        Ref<JXTextField> f = openField();
        if (c.valid) f->setValidation(c.valid);
        std::string start = c.start;
        if (start == "127") start.assign(127, 'q');
        f->setText(start.c_str());
        log->changes.clear();
        log->tapped.clear();
        h.type(c.typed);
        const std::string want = std::string(c.text) == "127" ? std::string(127, 'q') : c.text;
        EXPECT_EQ(std::string(f->text()), want) << c.what;
        EXPECT_EQ(int(log->changes.size()), c.changes) << c.what;
        EXPECT_EQ(int(log->textEvents().size()), c.changes) << c.what;
        h.close();
    }
}

TEST_P(TextFieldTest, TemplateSetBeforeAttachmentIsNotApplied) {
    h.open(GetParam());
    Ref<JXTextField> early = make<JXTextField>();
    early->setValidation("999");
    h.add(early, {10, 10, 100, 24});
    h.window->makeFirstResponder(early);
    h.type("ab");
    EXPECT_STREQ(early->text(), "ab");
    h.show();
    EXPECT_EQ(h.control(early)->validation, "");
}

// Refused keys that the editor does not take go up the responder chain: with
// a GTK-like editor a refused letter reaches the window; Return without a
// submit callback reaches the window's default button.
TEST_P(TextFieldTest, UntakenKeysGoUpTheResponderChain) {
    Ref<JXTextField> f = openField();
    Ref<ActionCounter> target = make<ActionCounter>();
    Ref<JXButton> ok = h.add(make<JXButton>(), {10, 50, 80, 24});
    ok->setAction(target->action());
    h.window->setDefaultButton(ok);
    h.key(13);
    EXPECT_EQ(target->fired, 1);
    EXPECT_STREQ(f->text(), "");
    EXPECT_TRUE(log->changes.empty());
}

TEST_P(TextFieldTest, ReturnAndEnterSubmitWithoutEditing) {
    for (uint16_t k : {uint16_t(13), uint16_t(10)}) {
        Ref<JXTextField> f = openField();
        f->setOnSubmit(JXTextField::Callback(log.get(), &FieldLog::submitted));
        Ref<ActionCounter> target = make<ActionCounter>();
        Ref<JXButton> ok = h.add(make<JXButton>(), {10, 50, 80, 24});
        ok->setAction(target->action());
        h.window->setDefaultButton(ok);
        h.type("ab");
        log->changes.clear();
        log->submits = 0;
        h.key(k);
        EXPECT_EQ(log->submits, 1) << k;
        EXPECT_STREQ(f->text(), "ab") << k;
        EXPECT_TRUE(log->changes.empty()) << k;
        EXPECT_EQ(target->fired, 0) << k;  // the field took the key
        h.close();
    }
    // A submit callback whose target died still takes Return, and nothing happens.
    Ref<JXTextField> f = openField();
    Ref<FieldLog> dying = make<FieldLog>();
    f->setOnSubmit(JXTextField::Callback(dying.get(), &FieldLog::submitted));
    dying = nullptr;
    Ref<ActionCounter> target = make<ActionCounter>();
    Ref<JXButton> ok = h.add(make<JXButton>(), {10, 50, 80, 24});
    ok->setAction(target->action());
    h.window->setDefaultButton(ok);
    h.key(13);
    EXPECT_EQ(target->fired, 0);
}

TEST_P(TextFieldTest, SecureTextNeverReachesTheTap) {
    Ref<JXTextField> f = openField();
    f->setSecure(true);
    h.type("s3cr");
    EXPECT_STREQ(f->text(), "s3cr");
    auto events = log->textEvents();
    ASSERT_EQ(events.size(), 4u);
    for (const auto& e : events) {
        EXPECT_EQ(e->data.get(), nullptr);
        EXPECT_EQ(e->a, f->index());
    }
    // Nor by way of a native entry's change.
    h.show();
    ASSERT_TRUE(h.driver->userEditField(h.store(), f->index(), "hunter2"));
    events = log->textEvents();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events.back()->data.get(), nullptr);
    EXPECT_EQ(log->changes.back(), "hunter2");  // the application still gets its text
    ASSERT_NE(h.control(f), nullptr);
    EXPECT_TRUE(h.control(f)->secure);
}

TEST_P(TextFieldTest, ReplayReportsToTheApplicationOnly) {
    Ref<JXTextField> f = openField();
    gInputReplay = true;
    h.type("ok");
    EXPECT_EQ(log->changes, (std::vector<std::string>{"o", "ok"}));
    EXPECT_TRUE(log->textEvents().empty());
}

// setText keeps at most 127 bytes and never splits a UTF-8 character.
TEST(TextFieldModel, SetTextCutsAtACharacterBoundary) {
    struct Case {
        const char* what;
        std::string in;
        size_t kept;
    } cases[] = {
        {"200 ASCII bytes", std::string(200, 'x'), 127},
        {"exactly 127", std::string(127, 'x'), 127},
        {"two-byte char across the cut", std::string(126, 'x') + "\xC3\xA9" + "tail", 126},
        {"two-byte char ending at the cut", std::string(125, 'x') + "\xC3\xA9" + "tail", 127},
        {"three-byte char across the cut", std::string(125, 'x') + "\xE2\x82\xAC" + "tail", 125},
        {"four-byte char across the cut", std::string(124, 'x') + "\xF0\x9F\x98\x80" + "!", 124},
        {"four-byte char ending at the cut", std::string(123, 'x') + "\xF0\x9F\x98\x80" + "!", 127},
        {"short", "h\xC3\xA9llo", 6},
        {"stray continuation bytes", std::string(200, '\x80'), 127},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        Ref<JXTextField> f = make<JXTextField>();
        f->setText("previous text that is longer than some cases");
        f->setText(c.in.c_str());
        EXPECT_EQ(std::strlen(f->text()), c.kept) << c.what;
        EXPECT_EQ(std::string(f->text()), c.in.substr(0, c.kept)) << c.what;
        EXPECT_EQ(f->caret(), int32_t(c.kept)) << c.what;
    }
    Ref<JXTextField> f = make<JXTextField>();
    f->setText("abc");
    f->setText(nullptr);
    EXPECT_STREQ(f->text(), "");
    EXPECT_EQ(f->caret(), 0);
}

TEST_P(TextFieldTest, ProgramTextReachesTheNativeEntryWithoutEcho) {
    Ref<JXTextField> f = openField();
    f->setText("Jane");
    h.show();
    ASSERT_NE(h.control(f), nullptr);
    EXPECT_EQ(h.control(f)->title, "Jane");
    EXPECT_TRUE(log->changes.empty());
    EXPECT_TRUE(log->textEvents().empty());

    // A native entry that reports the program's own text back is no change.
    f->fieldDidChange();
    EXPECT_TRUE(log->changes.empty());
    EXPECT_TRUE(log->textEvents().empty());

    ASSERT_TRUE(h.driver->userEditField(h.store(), f->index(), "Janet"));
    EXPECT_EQ(log->changes, (std::vector<std::string>{"Janet"}));
    auto events = log->textEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_STREQ(textOf(events[0]), "Janet");
    // The same text reported twice is one change.
    f->fieldDidChange();
    EXPECT_EQ(log->changes.size(), 1u);
}

TEST_P(TextFieldTest, PlaceholderAndSecureReachTheEditor) {
    h.open(GetParam());
    Ref<JXTextField> early = make<JXTextField>();
    {
        std::string temp = "Search";
        early->setPlaceholder(temp.c_str());
    }
    early->setSecure(true);
    h.add(early, {10, 10, 100, 24});
    Ref<JXTextField> late = h.add(make<JXTextField>(), {10, 40, 100, 24});
    late->setPlaceholder("Name");
    late->setSecure(true);
    late->setSecure(false);
    h.show();
    ASSERT_NE(h.control(early), nullptr);
    EXPECT_EQ(h.control(early)->placeholder, "Search");
    EXPECT_TRUE(h.control(early)->secure);
    EXPECT_EQ(h.control(late)->placeholder, "Name");
    EXPECT_FALSE(h.control(late)->secure);
    EXPECT_STREQ(early->placeholder(), "Search");
}

TEST_P(TextFieldTest, DisabledFieldTakesNoFocus) {
    h.open(GetParam());
    Ref<JXTextField> f = h.add(make<JXTextField>(), {10, 10, 100, 24});
    EXPECT_TRUE(f->acceptsFirstResponder());
    f->setEnabled(false);
    EXPECT_FALSE(f->acceptsFirstResponder());
    h.pressCentre(f);
    EXPECT_NE(h.window->firstResponder(), f.get());
}

TEST_P(TextFieldTest, FocusBracketsEditingWithBeginAndEnd) {
    Ref<JXTextField> f = openField();
    f->setText("abc");
    f->becomeFirstResponder();
    EXPECT_EQ(f->caret(), 3);
    std::vector<int64_t> modes;
    Ref<JXTextField> other = h.add(make<JXTextField>(), {10, 40, 100, 24});
    h.window->makeFirstResponder(other);
    for (const auto& c : h.driver->log)
        if (c.op == JXOpEditText && c.args[0] == f->index()) modes.push_back(c.args[3]);
    ASSERT_GE(modes.size(), 2u);
    EXPECT_EQ(modes.front(), JXEditBegin);
    EXPECT_EQ(modes.back(), JXEditEnd);
}

// Without a native entry the field draws itself: its text, its placeholder
// while empty, and bullets (never the text) when secure.
TEST_P(TextFieldTest, SelfDrawnFieldShowsTextPlaceholderOrBullets) {
    Ref<JXTextField> f = openField({JXKindField});
    f->setPlaceholder("Search");
    h.show();
    ASSERT_EQ(h.control(f), nullptr);
    auto text = h.drawnBy(f, JXTestGraphics::DrawText);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, "Search");
    EXPECT_EQ(text[0].pen, 9);

    h.type("pw");
    h.show();
    text = h.drawnBy(f, JXTestGraphics::DrawText);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, "pw");
    EXPECT_EQ(text[0].pen, 1);

    // The focused field's caret follows the text.
    auto caret = h.drawnBy(f, JXTestGraphics::DrawLine);
    ASSERT_EQ(caret.size(), 1u);
    EXPECT_EQ(caret[0].values[0], 4 + gDriver->textWidth("pw", 0));

    f->setSecure(true);
    f->setText("p\xC3\xA9w");
    h.show();
    text = h.drawnBy(f, JXTestGraphics::DrawText);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");  // one bullet per character

    h.window->makeFirstResponder(nullptr);
    h.show();
    EXPECT_TRUE(h.drawnBy(f, JXTestGraphics::DrawLine).empty());  // no caret without focus
}

// Attaching again gives the field a new node and editor; the old node is left
// without an editor rather than pointing at a freed one.
TEST(TextFieldModel, AttachingAgainReplacesTheEditor) {
    ControlHarness h;
    h.open(JXTestMode::Gtk);
    Ref<JXTextField> f = make<JXTextField>();
    h.root->addSubview(f, JXRect{0, 0, 50, 20});
    const int32_t first = f->index();
    JXNodeStore* s = JXNodeStoreDriver::storeOf(h.store());
    EXPECT_EQ(s->node(first)->spec, f->editor());
    f->attachTo(h.window->tree(), JXRect{0, 30, 50, 20});
    ASSERT_NE(f->index(), first);
    EXPECT_EQ(s->node(first)->spec, nullptr);
    EXPECT_EQ(s->node(f->index())->spec, f->editor());
    EXPECT_EQ(s->node(f->index())->editable, 1);
    // The new editor edits the same buffer.
    f->setText("kept");
    int32_t caret = 4;
    EXPECT_EQ(h.window->tree()->editText(f->index(), '!', &caret, JXEditKey), 1);
    EXPECT_STREQ(f->text(), "kept!");
    f = nullptr;
    h.close();
}

INSTANTIATE_TEST_SUITE_P(Modes, TextFieldTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
