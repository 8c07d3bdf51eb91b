// Building views from resource objects: creation by class name (factories and
// the built-in classes), the stored attributes of built-in classes and their
// parsers, and the recursive builder with its container placement.
//
// Sections: kept texts · creation by class name · parsers · attributes ·
// view building.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "foundation/Progress.h"
#include "foundation/String.h"
#include "toolkit/controls/JXBreadcrumb.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXComboBox.h"
#include "toolkit/controls/JXDatePicker.h"
#include "toolkit/controls/JXGroupBox.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSegmentedControl.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXStepper.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewDriver.h"
#include "toolkit/panels/JXDate.h"
#include "toolkit/resources/JXRsc.h"
#include "toolkit/resources/JXRscInstance.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXCollectionView.h"
#include "toolkit/views/JXNavigationView.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXSplitView.h"
#include "toolkit/views/JXTabView.h"
#include "toolkit/views/JXTableView.h"

namespace {

// ---- kept texts ------------------------------------------------------------------------------
// Some receivers keep a text by pointer (table column titles). Resource texts
// die with their document, so such a receiver gets a copy owned by the view it
// was handed to, freed with that view.
const char* keepFor(JXView* v, const char* s, size_t n) { return v->_keepText(s, n); }

// ---- the factory table -----------------------------------------------------------------------
JXRsc::Factory gJXRscFn[JXRsc::kMaxFactories] = {};
int32_t gJXRscNFn = 0;

template <class T>
Ref<Object> makeView() {
    return Ref<Object>(::make<T>());
}

struct BuiltIn {
    const char* name;
    Ref<Object> (*make)();
};
// The built-in view classes a resource may name, in the order they are
// tested. Nothing else is ever made from a name in a file.
const BuiltIn kBuiltIns[] = {
    {"JXSlider", &makeView<JXSlider>},
    {"JXStepper", &makeView<JXStepper>},
    {"JXProgressBar", &makeView<JXProgressBar>},
    {"JXSegmentedControl", &makeView<JXSegmentedControl>},
    {"JXComboBox", &makeView<JXComboBox>},
    {"JXTextView", &makeView<JXTextView>},
    {"JXDatePicker", &makeView<JXDatePicker>},
    {"JXBreadcrumb", &makeView<JXBreadcrumb>},
    {"JXTableView", &makeView<JXTableView>},
    {"JXOutlineView", &makeView<JXOutlineView>},
    {"JXCollectionView", &makeView<JXCollectionView>},
    {"JXScrollView", &makeView<JXScrollView>},
    {"JXSplitView", &makeView<JXSplitView>},
    {"JXTabView", &makeView<JXTabView>},
    {"JXNavigationView", &makeView<JXNavigationView>},
};

// A group box stands for boxes and for objects without a view of their own.
// It keeps its title by pointer, and the title may be a class name from the
// document: the box gets a copy that lives as long as it does.
Ref<JXView> groupBox(const char* title) {
    Ref<JXGroupBox> box = ::make<JXGroupBox>();
    if (title && *title) box->setTitle(keepFor(box, title, std::strlen(title)));
    return box;
}

const char* attrText(const JXRscDoc* doc, int32_t formId, int32_t logicalId, int32_t theme, const char* key) {
    return doc ? jxRscCStr(doc->attrIn(formId, logicalId, theme, key)) : nullptr;
}

int16_t px16(int32_t v) { return int16_t(uint16_t(uint32_t(v))); }

}  // namespace

// ---- creation by class name ----------------------------------------------------------------------
void JXRsc::registerObjectFactory(Factory fn) {
    if (!fn || gJXRscNFn >= kMaxFactories) return;
    gJXRscFn[gJXRscNFn++] = fn;
}

void JXRsc::registerViewFactory(Factory fn) { registerObjectFactory(fn); }

Ref<Object> JXRsc::make(const char* cls) {
    for (int32_t i = 0; i < gJXRscNFn; ++i) {
        if (Object* o = gJXRscFn[i](cls)) return Ref<Object>::adopt(o);
    }
    return makeJaxtor(cls);
}

Ref<Object> JXRsc::makeJaxtor(const char* cls) {
    if (!cls) return nullptr;
    for (const BuiltIn& b : kBuiltIns) {
        if (JXRscDoc::seq(cls, b.name)) return b.make();
    }
    return nullptr;
}

// ---- parsers -------------------------------------------------------------------------------------
int32_t JXRsc::attrInt(const JXRscDoc* doc, int32_t formId, int32_t logicalId, int32_t theme, const char* key,
                       int32_t dflt) {
    const char* s = attrText(doc, formId, logicalId, theme, key);
    if (!s || !*s) return dflt;
    const bool neg = *s == '-';
    if (neg) ++s;
    uint32_t acc = 0;
    for (; *s >= '0' && *s <= '9'; ++s) acc = acc * 10u + uint32_t(*s - '0');
    return int32_t(neg ? 0u - acc : acc);
}

int32_t JXRsc::intFrom(const char* s, int32_t dflt) {
    if (!s) return dflt;
    uint32_t acc = 0;
    const char* p = s;
    for (; *p >= '0' && *p <= '9'; ++p) acc = acc * 10u + uint32_t(*p - '0');
    return p == s ? dflt : int32_t(acc);
}

Ref<JXDate> JXRsc::dateFrom(const char* s) {
    if (!s) return nullptr;
    int32_t f[3] = {0, 0, 0};
    int32_t digits = 0;
    int32_t at = 0;
    for (; *s && at < 3; ++s) {
        if (*s >= '0' && *s <= '9') {
            // A field longer than this could not be a date anyone means, and
            // would overflow the field.
            if (++digits > kMaxDateDigits) return nullptr;
            f[at] = f[at] * 10 + (*s - '0');
        } else if (*s == '-') {
            ++at;
            digits = 0;
        } else {
            return nullptr;
        }
    }
    if (at != 2 || f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > 31) return nullptr;
    Ref<JXDate> d = ::make<JXDate>();
    d->year = f[0];
    d->month = f[1];
    d->day = f[2];
    return d;
}

int32_t JXRsc::eachPart(const char* list, JXView* target, int32_t to) {
    if (!list) return 0;
    int32_t n = 0;
    const char* start = list;
    for (const char* p = list;; ++p) {
        if (*p != '|' && *p != 0) continue;
        const size_t len = size_t(p - start);
        switch (to) {
            case 0:
                // Segment labels are kept by pointer: a copy that lives with the control.
                if (auto* sc = jxCast<JXSegmentedControl>(target)) sc->addSegment(keepFor(sc, start, len), n);
                break;
            case 1:
                if (auto* cb = jxCast<JXComboBox>(target)) cb->addItem(ByteBuffer::withBytes(start, uint32_t(len))->cString());
                break;
            case 2:
                if (auto* bc = jxCast<JXBreadcrumb>(target))
                    bc->addSegment(ByteBuffer::withBytes(start, uint32_t(len))->cString(), n);
                break;
            case 3:
                if (auto* cv = jxCast<JXCollectionView>(target))
                    cv->addItem(nullptr, ByteBuffer::withBytes(start, uint32_t(len))->cString());
                break;
            default:
                if (auto* tv = jxCast<JXTabView>(target)) {
                    // Tab labels are kept by pointer too.
                    const char* label = keepFor(tv, start, len);
                    tv->addTab(label, ::make<JXView>().get());
                }
                break;
        }
        ++n;
        if (*p == 0) break;
        start = p + 1;
    }
    return n;
}

int32_t JXRsc::eachColumn(const char* list, JXTableView* t) {
    if (!list || !t) return 0;
    int32_t n = 0;
    const char* start = list;
    for (const char* p = list;; ++p) {
        if (*p != '|' && *p != 0) continue;
        const size_t len = size_t(p - start);
        const char* colon = static_cast<const char*>(std::memchr(start, ':', len));
        int32_t width = 80;
        size_t titleLen = len;
        if (colon) {
            titleLen = size_t(colon - start);
            // The width's digits run inside this part only: a copy ends it.
            const Ref<ByteBuffer> rest = ByteBuffer::withBytes(colon + 1, uint32_t(len - titleLen - 1));
            width = intFrom(rest->cString(), 80);
        }
        // The table keeps the title by pointer: hand it a copy that lives with the table.
        t->addColumn(keepFor(t, start, titleLen), px16(width));
        ++n;
        if (*p == 0) break;
        start = p + 1;
    }
    return n;
}

// ---- attributes ----------------------------------------------------------------------------------
int32_t JXRsc::autoresizeOf(const JXRscDoc* doc, int32_t formId, int32_t logicalId, int32_t theme) {
    if (!doc || logicalId == 0) return 0;
    return JXRscDoc::maskFrom(attrText(doc, formId, logicalId, theme, "autoresize"));
}

void JXRsc::applyAttrs(JXView* v, const JXRscDoc* doc, int32_t formId, int32_t logicalId, int32_t theme) {
    if (!v || !doc || logicalId == 0 || !doc->attrs || doc->attrs->count() == 0) return;
    auto num = [&](const char* key, int32_t dflt) { return attrInt(doc, formId, logicalId, theme, key, dflt); };
    auto text = [&](const char* key) { return attrText(doc, formId, logicalId, theme, key); };

    if (JXSlider* s = jxCast<JXSlider>(v)) {
        const int32_t lo = num("min", 0), hi = num("max", 100);
        s->setRange(lo, hi);
        s->setValue(num("value", 0));
    } else if (JXStepper* st = jxCast<JXStepper>(v)) {
        const int32_t lo = num("min", 0), hi = num("max", 100);
        st->setRange(lo, hi);
        st->setStep(num("step", 1));
        st->setValue(num("value", 0));
    } else if (JXProgressBar* pb = jxCast<JXProgressBar>(v)) {
        Ref<Progress> p = ::make<Progress>();
        p->setTotalUnitCount(int64_t(num("total", 100)));
        p->setCompletedUnitCount(int64_t(num("completed", 0)));
        pb->setProgress(p);
    } else if (JXSegmentedControl* sc = jxCast<JXSegmentedControl>(v)) {
        if (eachPart(text("segments"), sc, 0) > 0) sc->applyNativeSelection(num("selected", 0));
    } else if (JXComboBox* cb = jxCast<JXComboBox>(v)) {
        eachPart(text("items"), cb, 1);
        if (const char* t = text("text")) cb->setText(t);  // the box keeps its own copy
    } else if (JXTextView* tv = jxCast<JXTextView>(v)) {
        const int32_t size = num("fontSize", 0);
        if (size > 0) tv->setDefaultFontSize(size);
        tv->setMonospace(num("monospace", 0) != 0);
        if (const char* t = text("text")) tv->setText(String::withCString(t).get());
    } else if (JXDatePicker* dp = jxCast<JXDatePicker>(v)) {
        if (Ref<JXDate> d = dateFrom(text("date"))) dp->setDate(d);
    } else if (JXBreadcrumb* bc = jxCast<JXBreadcrumb>(v)) {
        const char* sep = text("separator");
        if (sep && *sep) bc->setSeparator(sep);  // the breadcrumb keeps its own copy
        eachPart(text("segments"), bc, 2);
    } else if (JXTableView* tb = jxCast<JXTableView>(v)) {
        eachColumn(text("columns"), tb);
    } else if (JXCollectionView* cv = jxCast<JXCollectionView>(v)) {
        const int32_t size = num("itemSize", 0);
        if (size > 0) cv->setItemSize(px16(size), px16(size));
        const int32_t gap = num("spacing", -1);
        if (gap >= 0) cv->setSpacing(px16(gap), px16(gap));
        eachPart(text("items"), cv, 3);
    } else if (JXScrollView* sv = jxCast<JXScrollView>(v)) {
        const int32_t lh = num("lineHeight", 0);
        if (lh > 0) sv->setLineHeight(px16(lh));
    } else if (JXSplitView* sp = jxCast<JXSplitView>(v)) {
        sp->setVertical(num("vertical", 0) != 0);
        const int32_t at = num("divider", 0);
        if (at > 0) sp->setDividerPos(px16(at));
    } else if (JXTabView* tabs = jxCast<JXTabView>(v)) {
        eachPart(text("tabs"), tabs, 4);
        tabs->selectTab(num("selected", 0));
    } else if (JXNavigationView* nav = jxCast<JXNavigationView>(v)) {
        // Every pane is a view of its own: a count from the file is held to
        // a range a window can show.
        nav->setPaneCount(std::clamp(num("panes", 2), kMinPanes, kMaxPanes));
    }
}

// ---- view building -------------------------------------------------------------------------------
const char* JXRsc::typeName(int32_t t) {
    switch (t) {
        case JXR_T_BOX: return "box";
        case JXR_T_TEXT: return "text";
        case JXR_T_BOXTEXT: return "boxtext";
        case JXR_T_IMAGE: return "image";
        case JXR_T_USERDEF: return "userdef";
        case JXR_T_IBOX: return "ibox";
        case JXR_T_BUTTON: return "button";
        case JXR_T_BOXCHAR: return "boxchar";
        case JXR_T_STRING: return "string";
        case JXR_T_FTEXT: return "ftext";
        case JXR_T_FBOXTEXT: return "fboxtext";
        case JXR_T_ICON: return "icon";
        case JXR_T_TITLE: return "title";
        case JXR_T_CICONBLK: return "ciconblk";
        case JXR_T_CHECKBOX: return "checkbox";
        case JXR_T_RADIO: return "radio";
        case JXR_T_POPUP: return "popup";
        case JXR_T_FIELD: return "field";
        case JXR_T_CICON: return "cicon";
        default: return "?";
    }
}

const char* JXRsc::defaultClassFor(int32_t t) {
    switch (t) {
        case JXR_T_BOX: case JXR_T_BOXCHAR: return "JXGroupBox";
        case JXR_T_TEXT: case JXR_T_STRING: case JXR_T_TITLE: return "JXLabel";
        case JXR_T_BOXTEXT: case JXR_T_FTEXT: case JXR_T_FBOXTEXT: case JXR_T_FIELD: return "JXTextField";
        case JXR_T_BUTTON: return "JXButton";
        case JXR_T_CHECKBOX: return "JXCheckbox";
        case JXR_T_RADIO: return "JXRadioButton";
        case JXR_T_POPUP: return "JXPopUpButton";
        default: return "JXView";
    }
}

const char* JXRsc::textOf(const JXRscObject* o) {
    if (!o) return "";
    if (o->text) return o->text->cString();
    if (o->ted && o->ted->text) return o->ted->text->cString();
    return "";
}

const char* JXRsc::classFor(const JXRscDoc* doc, int32_t formId, int32_t treeIndex, const JXRscObject* o,
                            int32_t objIndex) {
    if (!doc || !o || !doc->classOverrides) return nullptr;
    const uint32_t n = doc->classOverrides->count();
    for (uint32_t i = 0; i < n; ++i) {
        auto* co = static_cast<JXRscClassOverride*>(doc->classOverrides->get(i).get());
        const JXRscRef* r = co ? co->view.get() : nullptr;
        if (!r) continue;
        const bool hit = r->space == JXR_REF_LOGICAL
                             ? r->a == formId && o->logicalId != 0 && r->b == o->logicalId
                             : r->space == JXR_REF_VIEW && r->a == treeIndex && r->b == objIndex;
        if (hit) return jxRscCStr(co->cls);
    }
    return nullptr;
}

Ref<JXView> JXRsc::viewFor(const JXRscObject* o, const char* cls) {
    if (cls && *cls) {
        Ref<Object> r = make(cls);
        if (JXView* v = jxCast<JXView>(r.get())) return Ref<JXView>(v);
    }
    const int32_t type = o ? o->type : -1;
    const char* text = textOf(o);
    switch (type) {
        case JXR_T_BUTTON: {
            Ref<JXButton> b = ::make<JXButton>();
            b->setTitle(text);
            return b;
        }
        case JXR_T_CHECKBOX: {
            Ref<JXCheckbox> b = ::make<JXCheckbox>();
            b->setTitle(text);
            b->setChecked((o->state & JXR_S_CHECKED) != 0);
            return b;
        }
        case JXR_T_RADIO: {
            Ref<JXRadioButton> b = ::make<JXRadioButton>();
            b->setTitle(text);
            b->setSelected((o->state & JXR_S_SELECTED) != 0);
            return b;
        }
        case JXR_T_TEXT: case JXR_T_STRING: case JXR_T_TITLE: {
            Ref<JXLabel> l = ::make<JXLabel>();
            l->setTitle(text);
            return l;
        }
        case JXR_T_BOXTEXT: case JXR_T_FTEXT: case JXR_T_FBOXTEXT: case JXR_T_FIELD: {
            Ref<JXTextField> f = ::make<JXTextField>();
            if (o->ted) f->setText(jxRscCStr(o->ted->text));
            return f;
        }
        case JXR_T_POPUP: {
            Ref<JXPopUpButton> p = ::make<JXPopUpButton>();
            p->addItem(text, 0);
            p->selectItem(0);
            return p;
        }
        case JXR_T_BOX: case JXR_T_BOXCHAR: return groupBox("");
        case JXR_T_IBOX: return ::make<JXView>();
        default: return groupBox(cls && *cls ? cls : typeName(type));
    }
}

void JXRsc::applyState(JXView* w, const JXRscObject* o) {
    if (!w || !o) return;
    w->setEnabled((o->state & JXR_S_DISABLED) == 0);
    w->setHidden((o->flags & JXR_F_HIDETREE) != 0);
    if (o->ted) {
        if (JXControl* c = jxCast<JXControl>(w)) c->setAlignment(o->ted->just);
    }
    const int32_t k = w->kind();
    if (k == JXKindCheckbox) {
        if (JXCheckbox* c = jxCast<JXCheckbox>(w)) c->setChecked((o->state & JXR_S_CHECKED) != 0);
    } else if (k == JXKindRadio) {
        if (JXRadioButton* r = jxCast<JXRadioButton>(w)) r->setSelected((o->state & JXR_S_SELECTED) != 0);
    }
}

void JXRsc::applyText(JXView* w, const JXRscObject* o) {
    if (!w || !o) return;
    const char* t = textOf(o);
    const int32_t k = w->kind();
    if (k == JXKindField) {
        if (JXTextField* f = jxCast<JXTextField>(w)) f->setText(t);
    } else if (k == JXKindButton || k == JXKindLabel || k == JXKindCheckbox || k == JXKindRadio) {
        if (JXControl* c = jxCast<JXControl>(w)) c->setTitle(t);
    }
}

int32_t JXRsc::indexIn(const Array* order, const JXRscObject* o) {
    if (!order || !o) return -1;
    const uint32_t n = order->count();
    for (uint32_t i = 0; i < n; ++i) {
        if (order->get(i).get() == o) return int32_t(i);
    }
    return -1;
}

JXView* JXRsc::childParent(JXView* v, const JXRscDoc* doc, int32_t formId, int32_t theme,
                           const JXRscObject* child, int32_t* dx, int32_t* dy) {
    int32_t ox = 0, oy = 0;
    JXView* to = v;
    const int32_t slot = doc && child ? attrInt(doc, formId, child->logicalId, theme, "slot", 0) : 0;
    // The inner views are held by their containers, so borrowed pointers stay valid.
    if (JXScrollView* sv = jxCast<JXScrollView>(v); sv && sv->document()) {
        to = sv->document().get();
    } else if (JXSplitView* sp = jxCast<JXSplitView>(v); sp && (slot == 1 ? sp->secondPane() : sp->firstPane())) {
        to = (slot == 1 ? sp->secondPane() : sp->firstPane()).get();
        // Stored frames are in the split view's coordinates: into the pane's.
        ox = to->frame().x;
        oy = to->frame().y;
    } else if (JXTabView* tv = jxCast<JXTabView>(v); tv && slot >= 0 && slot < tv->count() && tv->contentAt(slot)) {
        to = tv->contentAt(slot).get();
        ox = to->frame().x;
        oy = to->frame().y;
    } else if (JXNavigationView* nv = jxCast<JXNavigationView>(v); nv && nv->paneAt(slot)) {
        to = nv->paneAt(slot).get();
        ox = to->frame().x;
        oy = to->frame().y;
    }
    if (dx) *dx = ox;
    if (dy) *dy = oy;
    return to;
}

void JXRsc::containerFilled(JXView* v, int32_t extent) {
    if (JXScrollView* sv = jxCast<JXScrollView>(v)) sv->setDocumentHeight(extent);
}

namespace {

// One object being built: its view, and how far its children have got.
struct BuildFrame {
    JXRscObject* o;
    Ref<JXView> v;
    int32_t next = 0;
    int32_t bottom = 0;
};

// Object index by identity: the first position of each object in the pre-order.
struct OrderIndex {
    std::unordered_map<const JXRscObject*, int32_t> at;
    explicit OrderIndex(const Array* order) {
        const uint32_t n = order ? order->count() : 0;
        at.reserve(n);
        for (uint32_t i = 0; i < n; ++i) at.emplace(static_cast<const JXRscObject*>(order->get(i).get()), int32_t(i));
    }
    int32_t of(const JXRscObject* o) const {
        auto it = at.find(o);
        return it == at.end() ? -1 : it->second;
    }
};

// The document's class overrides by what they name, made once per load: a
// form may override a class for every one of its objects, and a scan of all
// overrides per view made loading quadratic. Answers what JXRsc::classFor
// answers: the first override in the document's order that names the object.
class OverrideIndex {
public:
    OverrideIndex(const JXRscDoc* doc, int32_t formId, int32_t treeIndex) {
        const uint32_t n = doc && doc->classOverrides ? doc->classOverrides->count() : 0;
        for (uint32_t i = 0; i < n; ++i) {
            auto* co = static_cast<JXRscClassOverride*>(doc->classOverrides->get(i).get());
            const JXRscRef* r = co ? co->view.get() : nullptr;
            if (!r) continue;
            if (r->space == JXR_REF_LOGICAL && r->a == formId && r->b != 0) {
                logical_.emplace(r->b, Hit{i, jxRscCStr(co->cls)});
            } else if (r->space == JXR_REF_VIEW && r->a == treeIndex) {
                view_.emplace(r->b, Hit{i, jxRscCStr(co->cls)});
            }
        }
    }
    const char* classFor(const JXRscObject* o, int32_t objIndex) const {
        const Hit* best = nullptr;
        if (o->logicalId != 0) {
            if (auto it = logical_.find(o->logicalId); it != logical_.end()) best = &it->second;
        }
        if (auto it = view_.find(objIndex); it != view_.end() && (!best || it->second.order < best->order)) {
            best = &it->second;
        }
        return best ? best->cls : nullptr;
    }

private:
    struct Hit {
        uint32_t order;
        const char* cls;
    };
    // emplace keeps the first override of each key, as the scan would.
    std::unordered_map<int32_t, Hit> logical_, view_;
};

// What one load looks up for every object it builds.
struct BuildIndex {
    OrderIndex order;
    OverrideIndex overrides;
    BuildIndex(const JXRscDoc* doc, const Array* objs, int32_t formId, int32_t treeIndex)
        : order(objs), overrides(doc, formId, treeIndex) {}
};

}  // namespace

namespace {

// Depth first with a stack of its own rather than by recursion: a file may
// nest objects as deep as it has objects, which would exhaust the call stack.
void buildOne(const JXRscDoc* doc, JXRscInstance* ni, const BuildIndex& index, JXRscObject* o,
              JXView* parent, int32_t dx, int32_t dy) {
    const int32_t theme = int32_t(1u << uint32_t(ni->klass * 3 + ni->orient));
    std::vector<BuildFrame> stack;
    // Makes, places and configures the view of c inside p; pushes its frame.
    auto enter = [&](JXRscObject* c, JXView* p, int32_t cdx, int32_t cdy) {
        const char* cls = index.overrides.classFor(c, index.order.of(c));
        Ref<JXView> v = JXRsc::viewFor(c, cls);
        p->addSubview(v, JXRect{px16(c->x - cdx), px16(c->y - cdy), px16(c->w), px16(c->h)});
        JXRsc::applyState(v, c);
        JXRsc::applyAttrs(v, doc, ni->formId, c->logicalId, theme);
        v->setAutoresizeMask(JXRsc::autoresizeOf(doc, ni->formId, c->logicalId, theme));
        ni->objs->add(c);
        ni->views->add(v);
        stack.push_back({c, v});
    };
    enter(o, parent, dx, dy);
    while (!stack.empty()) {
        BuildFrame& f = stack.back();
        if (f.next < f.o->childCount()) {
            JXRscObject* c = f.o->childAt(f.next++);
            if (!c) continue;
            f.bottom = std::max(f.bottom, c->y + c->h);
            int32_t cdx = 0, cdy = 0;
            JXView* p = JXRsc::childParent(f.v, doc, ni->formId, theme, c, &cdx, &cdy);
            enter(c, p, cdx, cdy);  // may move the stack: f is not used after this
            continue;
        }
        JXRsc::containerFilled(f.v, f.bottom);
        stack.pop_back();
    }
}

}  // namespace

void JXRsc::build(const JXRscDoc* doc, JXRscInstance* ni, const Array* order, int32_t treeIndex,
                  JXRscObject* o, JXView* parent, int32_t dx, int32_t dy) {
    if (!ni || !o || !parent) return;
    buildOne(doc, ni, BuildIndex(doc, order, ni->formId, treeIndex), o, parent, dx, dy);
}

void JXRsc::buildChildren(const JXRscDoc* doc, JXRscInstance* ni, const Array* order, int32_t treeIndex,
                          JXRscObject* o, JXView* parent) {
    if (!ni || !o || !parent) return;
    const BuildIndex index(doc, order, ni->formId, treeIndex);  // one index for all the children
    for (int32_t i = 0; i < o->childCount(); ++i) {
        if (JXRscObject* c = o->childAt(i)) buildOne(doc, ni, index, c, parent, 0, 0);
    }
}
