// Menus: items with encoded titles and shortcut keys (JXMenuItem, JXMenuKey),
// titled item lists (JXMenu) and the application's menu bar (JXMenuBar),
// which hands the whole structure to the driver in one call.
//
// Encoded title: [state byte] title [TAB ["+"] key] NUL. State byte bits:
// 0x01 checked, 0x02 disabled (0x03 both); a separator is exactly "-".
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Callback.h"
#include "foundation/Data.h"
#include "foundation/String.h"
#include "toolkit/core/JXEvent.h"

// ---- JXMenuKey ------------------------------------------------------------------------
// Static helpers over a title that may carry a shortcut suffix ('Open\tO',
// 'Save\t+S').
class JX_API JXMenuKey {
public:
    // An encoded item split into its state and the text after the state byte
    // (shortcut suffix included). Every driver reads items through this, so a
    // state the core adds reaches every platform alike.
    struct Item {
        bool separator = false;
        bool checked = false;
        bool disabled = false;
        const char* text = "";
    };
    static Item decode(const char* s);
    static int32_t tabAt(const char* s);
    static uint8_t key(const char* s);
    static bool shift(const char* s);
    // The text before the first TAB; null when s has none (use s itself then).
    static Ref<ByteBuffer> title(const char* s);
    // title, sep, [shiftWord], ctrl, key: each word cut to 12 bytes. Null when
    // s has no TAB (s itself is the label then).
    static Ref<ByteBuffer> labelled(const char* s, const char* sep, const char* ctrl, const char* shiftWord);
    static int32_t append(char* b, int32_t at, const char* w);
};

// ---- JXMenuItem -----------------------------------------------------------------------
class JX_API JXMenuItem : public Object {
    JX_CLASS(JXMenuItem, Object)
public:
    using Action = Bound<void(JXMenuItem*)>;
    enum : uint8_t { kStateChecked = 0x01, kStateDisabled = 0x02 };

    JXMenuItem() = default;

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    virtual const char* actionName() const { return name_->cString(); }
    // The encoded title, owned by the item until its next change.
    virtual const char* encoded();
    virtual void fire();
    virtual void setAction(const Action& a) { action_ = a; }
    // The item keeps its own copy of the text.
    virtual void setName(const char* n);
    virtual Ref<JXMenuItem> setShortcut(uint8_t k, bool shift);

    void setTitle(const char* t);
    const char* title() const { return title_->cString(); }
    const char* name() const { return name_->cString(); }

    bool isSeparator = false;
    bool enabled = true;
    bool checked = false;
    uint8_t key = 0;
    bool keyShift = false;

protected:
    void dealloc() override;

private:
    Ref<String> title_ = make<String>();
    Ref<String> name_ = make<String>();
    Ref<String> encoded_ = make<String>();
    Action action_;
};

// ---- JXMenu --------------------------------------------------------------------------------
class JX_API JXMenu : public Object {
    JX_CLASS(JXMenu, Object)
public:
    JXMenu() = default;

    virtual Ref<JXMenuItem> addItem(const char* t, const JXMenuItem::Action& a);
    virtual void addSeparator();
    virtual Ref<JXMenuItem> itemNamed(const char* n) const;
    // Shows the menu as a pop-up at window point (x, y) and fires the chosen
    // item; false when nothing (or a disabled item or separator) was chosen.
    virtual bool popUp(int32_t window, int32_t x, int32_t y);
    static bool same(const char* a, const char* b);

    void setTitle(const char* t) { title_->setCString(t ? t : ""); }
    const char* title() const { return title_->cString(); }
    Array* items() const { return items_.get(); }
    JXMenuItem* itemAt(uint32_t i) const;

protected:
    void dealloc() override;

private:
    Ref<String> title_ = make<String>();
    Ref<Array> items_ = make<Array>();
};

// ---- JXMenuBar ----------------------------------------------------------------------------
class JX_API JXMenuBar : public Object {
    JX_CLASS(JXMenuBar, Object)
public:
    JXMenuBar() = default;

    virtual Ref<JXMenu> addMenu(const char* title);
    // Fires the item a menu-select event names (title ordinal + 2, driver item value).
    virtual void handleSelection(int32_t titleObj, int32_t itemObj);
    virtual void install(int32_t screenW);
    virtual Ref<JXMenuItem> itemNamed(const char* name) const;
    // Fires the first enabled item whose Ctrl (+Shift) shortcut matches the key.
    virtual bool performShortcut(JXEvent* ev);
    virtual void setChecked(uint16_t mi, uint16_t ii, bool on);
    virtual void setEnabled(uint16_t mi, uint16_t ii, bool on);

    Array* menus() const { return menus_.get(); }
    void* tree() const { return tree_; }
    // No longer the application's bar: its native menu is not named again.
    void _forgetNative() { tree_ = nullptr; }

    // While suspended (a modal session runs, so no item can run) the native
    // menus show every item disabled; the items keep their own state, which
    // the program may still change and which shows again on resuming.
    void setSuspended(bool on);
    bool isSuspended() const { return suspended_; }

protected:
    void dealloc() override;

private:
    JXMenuItem* item(uint32_t mi, uint32_t ii) const;
    // Tells the driver, for every enabled item, whether it shows enabled.
    void showEnabledItems(bool on);

    Ref<Array> menus_ = make<Array>();
    void* tree_ = nullptr;
    bool suspended_ = false;
};
