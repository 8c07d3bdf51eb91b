/*
 * Keeps a stack of titled forms and brings the drawn bar, the forms' hidden flags and an optional
 * native host into step with it. A push or pop tells the delegate, changes stack_ and then calls
 * applyNav, which works out from the depth alone which form shows. The native host is attached
 * late, by a push or a paint, because it needs a window handle; from then on the controller
 * neither draws the bar nor acts on presses. A pop made in the host comes back by navId through
 * gNavRegistry and changes only the model.
 */
#include "toolkit/views/JXNavigationController.h"

#include <cstring>

#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXNavItem, Object)
JX_DEFINE_CLASS(JXNavigationController, JXView)

Ref<Array> gNavRegistry;

void JXNavItem::dealloc() {
    title = nullptr;
    content = nullptr;
    Object::dealloc();
}

// ---- JXNavigationController: queries ------------------------------------------------------------
Ref<String> JXNavigationController::description() const {
    const uint16_t f[] = {uint16_t(navId_)};
    return String::_classDescribe("JXNavigationController", f, 1, 0x1);
}

void JXNavigationController::dealloc() {
    stack_ = nullptr;
    delegate_ = nullptr;
    JXView::dealloc();
}

JXNavItem* JXNavigationController::entry(int32_t i) const {
    // No range check here: callers test i against depth() first, as a negative i would turn into a
    // huge unsigned index. The pointer is borrowed from the stack, so code that removes the item
    // must hold its own Ref, as popModel does.
    return static_cast<JXNavItem*>(stack_->get(uint32_t(i)).get());
}

Ref<JXNavItem> JXNavigationController::itemAt(int32_t i) const {
    if (i < 0 || i >= depth()) return nullptr;
    return Ref<JXNavItem>(entry(i));
}

const char* JXNavigationController::titleAt(int32_t i) const {
    return i >= 0 && i < depth() ? entry(i)->titleText() : "";
}

Ref<JXView> JXNavigationController::contentAt(int32_t i) const {
    if (i < 0 || i >= depth()) return nullptr;
    return entry(i)->content;
}

// On an empty stack the index is -1, which titleAt turns into "" and contentAt into null.
const char* JXNavigationController::topTitle() const { return titleAt(depth() - 1); }
Ref<JXView> JXNavigationController::topContent() const { return contentAt(depth() - 1); }
const char* JXNavigationController::backTitle() const { return depth() >= 2 ? titleAt(depth() - 2) : ""; }

int16_t JXNavigationController::barHeight() const {
    if (!gDriver) return 28;
    const int32_t f = gDriver->formFactorClass();
    return f == JX_FORM_TABLET || f == JX_FORM_PHONE ? 44 : 28;
}

JXRect JXNavigationController::contentFrame() const {
    const JXRect b = bounds();
    const int16_t h = barHeight();
    // On a phone, bounds of 320 by 480 give {0, 44, 320, 436}.
    return JXRect{0, h, b.w, int16_t(b.h - h)};
}

// ---- delegate ------------------------------------------------------------------------------------
void JXNavigationController::setDelegate(Object* d) {
    // An object without the interface clears the delegate instead of being stored.
    delegate_ = dynamic_cast<JXNavigationDelegate*>(d) ? d : nullptr;
}

void JXNavigationController::notifyShow(JXView* c, int32_t d) {
    // The strong reference keeps the delegate alive during the call; once it is gone, nothing is
    // sent.
    if (Ref<Object> o = delegate_.strong())
        if (auto* del = dynamic_cast<JXNavigationDelegate*>(o.get())) del->formWillShow(this, c, d);
}

void JXNavigationController::notifyHide(JXView* c, int32_t d) {
    if (Ref<Object> o = delegate_.strong())
        if (auto* del = dynamic_cast<JXNavigationDelegate*>(o.get())) del->formDidHide(this, c, d);
}

// ---- the stack -----------------------------------------------------------------------------------
void JXNavigationController::placeContent(JXView* content) {
    if (isAttached() && content && !content->isAttached()) addSubview(content, contentFrame());
}

void JXNavigationController::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (!isAttached()) return;
    // Forms pushed before attaching would otherwise never show.
    for (int32_t i = 0; i < depth(); ++i) placeContent(entry(i)->content.get());
    // Placing leaves the lower forms unhidden, so visibility is settled once all are in.
    applyNav();
}

void JXNavigationController::push(const char* title, JXView* content) {
    Ref<JXNavigationController> self(this);  // the delegate may release the controller
    Ref<JXView> keep(content);
    // The depth before the push: going from one form to two reports a hide at depth 1 and a show
    // at depth 2.
    const int32_t n = depth();
    if (n > 0) notifyHide(entry(n - 1)->content.get(), n);
    Ref<JXNavItem> item = make<JXNavItem>();
    item->title = String::withCString(title ? title : "");
    item->content = content;
    stack_->add(item);
    notifyShow(content, n + 1);
    placeContent(content);
    applyNav();
    // When ensureNative attaches the host in this call, it has already mirrored the whole stack,
    // new item included; pushing again would list the form twice.
    if (!ensureNative() && nativeNav_) gDriver->navPush(nativeNav_, item->titleText(), n > 0 ? 1 : 0);
}

bool JXNavigationController::popModel() {
    const int32_t n = depth();
    if (n < 2) return false;
    Ref<JXNavigationController> self(this);
    // Keeps the item and its content alive through the delegate call and the removal.
    Ref<JXNavItem> item(entry(n - 1));
    notifyHide(item->content.get(), n);
    // Hidden here because applyNav walks only the entries still on the stack and would miss this
    // one.
    if (item->content && item->content->isAttached()) item->content->setHidden(true);
    stack_->removeLast();
    // The new top: with n = 3 this is entry 1, reported at depth 2.
    notifyShow(entry(n - 2)->content.get(), n - 1);
    applyNav();
    return true;
}

void JXNavigationController::pop() {
    if (popModel() && nativeNav_ && gDriver) gDriver->navPop(nativeNav_, 1);
}

void JXNavigationController::popToRoot() {
    // popModel's own reference ends when it returns, so the loop needs one across its passes.
    Ref<JXNavigationController> self(this);
    while (depth() > 1) {
        const bool last = depth() == 2;
        // Only the pop that reaches the root animates in a native host.
        if (popModel() && nativeNav_ && gDriver) gDriver->navPop(nativeNav_, last ? 1 : 0);
    }
}

// Does not call navPop, since the host would then drop a second level.
void JXNavigationController::popFromNative() { popModel(); }

void JXNavigationController::applyNav() {
    const int32_t n = depth();
    for (int32_t i = 0; i < n; ++i) {
        JXView* c = entry(i)->content.get();
        if (c && c->isAttached()) c->setHidden(!isFormVisible(i));
    }
    setNeedsDisplay();
}

// ---- native host ---------------------------------------------------------------------------------
bool JXNavigationController::ensureNative() {
    if (nativeNav_ || !gDriver || !gDriver->hasNativeNavigation()) return false;
    JXViewTree* t = owner();
    if (!t || t->winHandle == 0) return false;
    if (!gNavRegistry) gNavRegistry = make<Array>();
    if (navId_ < 0) {
        // The id is the controller's position in the registry, taken once and reused if a failed
        // attach is tried again later.
        navId_ = int32_t(gNavRegistry->count());
        gNavRegistry->add(this);
    }
    const JXRect af = absoluteFrame();
    nativeNav_ = gDriver->navAttach(t->winHandle, navId_, af.x, af.y, af.w, af.h);
    if (!nativeNav_) return false;
    for (int32_t i = 0; i < depth(); ++i) gDriver->navPush(nativeNav_, titleAt(i), 0);
    return true;
}

extern "C" void jxNavNativePopped(int32_t navId) {
    // Ids that were never registered are ignored.
    if (!gNavRegistry || navId < 0 || navId >= int32_t(gNavRegistry->count())) return;
    Ref<Object> o = gNavRegistry->get(uint32_t(navId));
    if (auto* c = dynamic_cast<JXNavigationController*>(o.get())) c->popFromNative();
}

// ---- bar -----------------------------------------------------------------------------------------
void JXNavigationController::drawRect(JXGraphics* g, JXRect) {
    // Gives forms pushed before there was a window their chance to reach a native host.
    ensureNative();
    if (nativeNav_) return;
    const int16_t h = barHeight(), w = bounds().w;
    g->fillRect(JXRect{0, 0, w, h}, 8);
    g->fillRect(JXRect{0, int16_t(h - 1), w, 1}, 9);
    const int16_t ty = int16_t((h - 12) / 2), mid = int16_t(h / 2);
    if (canGoBack()) {
        g->fillTriangle(10, mid, 17, int16_t(mid - 6), 17, int16_t(mid + 6), 1);
        g->drawText(backTitle(), 22, ty, 1, 0);
    }
    const char* title = topTitle();
    // Centres the title at an estimated 7 pixels per byte: 8 bytes in a width of 320 start at 132.
    // Long titles stop at 90, clear of the area mouseDown treats as the back button.
    int16_t x = int16_t((w - 7 * int32_t(std::strlen(title))) / 2);
    if (x < 90) x = 90;
    g->drawText(title, x, ty, 1, 0);
}

void JXNavigationController::mouseDown(JXEvent* e) {
    if (nativeNav_) return;
    const JXRect af = absoluteFrame();
    // Event positions are made relative to this view before being compared with the bar.
    const int32_t x = e->x - af.x, y = e->y - af.y;
    if (y < barHeight() && canGoBack() && x < 90) pop();
}
