// JXNavigationController: shows one form of a stack of titled forms (each a
// content view) below a navigation bar holding a back button, labelled with
// the previous form's title, and the current title. A delegate hears forms
// shown and hidden. When the driver hosts native navigation, the controller
// hands its bar to a native host, mirrors its stack into it and learns of the
// user's pops through jxNavNativePopped.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/String.h"
#include "toolkit/core/JXView.h"

class JXNavigationController;

// Both operations are optional: the defaults do nothing.
class JX_API JXNavigationDelegate {
public:
    virtual ~JXNavigationDelegate() = default;
    // content is about to become the current form, at that depth (root = 1).
    virtual void formWillShow(JXNavigationController* n, JXView* content, int32_t depth) {
        (void)n, (void)content, (void)depth;
    }
    // content, current at that depth, stops being current; before it is hidden.
    virtual void formDidHide(JXNavigationController* n, JXView* content, int32_t depth) {
        (void)n, (void)content, (void)depth;
    }
};

class JX_API JXNavItem : public Object {
    JX_CLASS(JXNavItem, Object)
public:
    JXNavItem() = default;
    const char* titleText() const { return title->cString(); }

    Ref<String> title = make<String>();  // the item's own copy
    Ref<JXView> content;                 // may be null

protected:
    void dealloc() override;
};

class JX_API JXNavigationController : public JXView {
    JX_CLASS(JXNavigationController, JXView)
public:
    JXNavigationController() = default;

    Ref<String> description() const override;
    // Attaches, then places the content of forms pushed before, so the
    // current one shows.
    void attachTo(JXViewTree* t, JXRect frame) override;
    // A press in the bar's left 90 pixels pops when there is a form to go back to.
    void mouseDown(JXEvent* e) override;
    // The bar, unless a native host shows it.
    void drawRect(JXGraphics* g, JXRect dirty) override;

    // ---- operations (slot order) ----
    // Hides every form but the current one and redraws the bar.
    virtual void applyNav();
    // The title of the form below the current one; "" below depth 2.
    virtual const char* backTitle() const;
    // 44 on tablets and phones, 28 otherwise.
    virtual int16_t barHeight() const;
    virtual bool canGoBack() const { return depth() > 1; }
    virtual Ref<JXView> contentAt(int32_t i) const;
    // The area below the bar, in the controller's coordinates.
    virtual JXRect contentFrame() const;
    virtual int32_t depth() const { return int32_t(stack_->count()); }
    // Attaches a native host when the driver has one; true only on the call
    // that attached it.
    virtual bool ensureNative();
    virtual bool isFormVisible(int32_t i) const { return depth() == i + 1; }
    virtual bool isNative() const { return nativeNav_ != nullptr; }
    // Form i, or null outside 0..depth()-1.
    virtual Ref<JXNavItem> itemAt(int32_t i) const;
    virtual void notifyHide(JXView* c, int32_t d);
    virtual void notifyShow(JXView* c, int32_t d);
    virtual void pop();
    // A pop the native host has already made.
    virtual void popFromNative();
    // The pop shared by all three; false and no change below depth 2.
    virtual bool popModel();
    virtual void popToRoot();
    // The controller keeps its own copy of the title.
    virtual void push(const char* title, JXView* content);
    // Must implement JXNavigationDelegate; held weakly.
    virtual void setDelegate(Object* d);
    // Title of form i; "" outside 0..depth()-1.
    virtual const char* titleAt(int32_t i) const;
    virtual Ref<JXView> topContent() const;
    virtual const char* topTitle() const;

    int32_t navId() const { return navId_; }
    void* nativeHost() const { return nativeNav_; }

protected:
    void dealloc() override;

private:
    JXNavItem* entry(int32_t i) const;
    // Adds content as a subview below the bar when this controller is attached
    // and the content is not yet attached anywhere.
    void placeContent(JXView* content);

    Ref<Array> stack_ = make<Array>();
    Weak<Object> delegate_;
    void* nativeNav_ = nullptr;  // the driver's host, not owned
    int32_t navId_ = -1;
};

// The registered controllers, by navId (created at the first registration;
// never shrinks).
extern JX_API Ref<Array> gNavRegistry;

// Called by a driver's native host after the user popped a level there.
extern "C" JX_API void jxNavNativePopped(int32_t navId);
