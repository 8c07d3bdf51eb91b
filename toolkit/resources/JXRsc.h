// JXRsc: turning resource documents into live objects. Class operations only.
//
// Load resources only from the application's own files (its bundle or install
// folder). A resource file decides which classes get made (from the
// application's registered factories and a fixed list of built-in view
// classes, never by an arbitrary class name) and which outlet and action
// names reach the application's objects; a file from elsewhere drives both.
//
// Sections: variant choice · creation by class name · attributes and their
// parsers · view building · form loading · menus.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "toolkit/resources/JXRscDoc.h"

class JXView;
class JXTableView;
class JXDate;
class JXMenuBar;
class JXRscInstance;
class JXRscConnection;

class JX_API JXRsc {
public:
    // A factory makes a new object (a new reference) for a class name it
    // knows and returns null for any other name.
    using Factory = Object* (*)(const char* cls);
    static constexpr int32_t kMaxFactories = 8;
    // "panes" of a navigation view is kept within this range, so one
    // attribute cannot ask for millions of panes.
    static constexpr int32_t kMinPanes = 1;
    static constexpr int32_t kMaxPanes = 64;
    // Digits read per date field; more make the text no date (no overflow).
    static constexpr int32_t kMaxDateDigits = 9;

    // ---- variant choice ----
    // The variant tree for (klass, orient): device classes along
    // JXRscV2::chain, and within one class the exact orientation, then none,
    // then the opposite one. A form id that names no form is taken as the
    // index of a tree without a form. Null (gotClass -1) when nothing serves.
    static JXRscTree* selectTree(const JXRscDoc* doc, int32_t formId, int32_t klass, int32_t orient,
                                 int32_t* gotClass, int32_t* gotOrient);

    // ---- creation by class name ----
    // Appends fn to the process-wide factory table; a ninth and later
    // registration is dropped. Both names fill the same table.
    static void registerObjectFactory(Factory fn);
    static void registerViewFactory(Factory fn);
    // The registered factories in order, then the built-in view classes.
    static Ref<Object> make(const char* cls);
    // A new view of one of the built-in classes named exactly; null otherwise.
    static Ref<Object> makeJaxtor(const char* cls);

    // ---- attributes and their parsers ----
    static void applyAttrs(JXView* v, const JXRscDoc* doc, int32_t formId, int32_t logicalId, int32_t theme);
    static int32_t autoresizeOf(const JXRscDoc* doc, int32_t formId, int32_t logicalId, int32_t theme);
    // An optional leading '-' then decimal digits, wrapping modulo 2^32;
    // dflt when the value is missing or empty.
    static int32_t attrInt(const JXRscDoc* doc, int32_t formId, int32_t logicalId, int32_t theme, const char* key,
                           int32_t dflt);
    static int32_t intFrom(const char* s, int32_t dflt);
    // "year-month-day" at midnight UTC, or null.
    static Ref<JXDate> dateFrom(const char* s);
    // Hands each '|'-separated part to target by mode: 0 segmented control,
    // 1 combo box, 2 breadcrumb, 3 collection view, 4 tab view. The count of
    // parts (0 for a null list); a target of another class gets nothing.
    static int32_t eachPart(const char* list, JXView* target, int32_t to);
    static int32_t eachColumn(const char* list, JXTableView* t);

    // ---- view building ----
    static const char* classFor(const JXRscDoc* doc, int32_t formId, int32_t treeIndex, const JXRscObject* o,
                                int32_t objIndex);
    static Ref<JXView> viewFor(const JXRscObject* o, const char* cls);
    static const char* defaultClassFor(int32_t t);
    static const char* typeName(int32_t t);
    static const char* textOf(const JXRscObject* o);
    static void applyState(JXView* w, const JXRscObject* o);
    static void applyText(JXView* w, const JXRscObject* o);
    static void build(const JXRscDoc* doc, JXRscInstance* ni, const Array* order, int32_t treeIndex,
                      JXRscObject* o, JXView* parent, int32_t dx, int32_t dy);
    // build for every child of o, each placed in parent without an offset;
    // the objects' positions in order are indexed once for them all.
    static void buildChildren(const JXRscDoc* doc, JXRscInstance* ni, const Array* order, int32_t treeIndex,
                              JXRscObject* o, JXView* parent);
    static JXView* childParent(JXView* v, const JXRscDoc* doc, int32_t formId, int32_t theme,
                               const JXRscObject* child, int32_t* dx, int32_t* dy);
    static void containerFilled(JXView* v, int32_t extent);
    static int32_t indexIn(const Array* order, const JXRscObject* o);

    // ---- form loading ----
    static Ref<JXRscInstance> load(const uint8_t* bytes, int32_t n, int32_t formId, Object* owner, JXView* into);
    static Ref<JXRscInstance> loadDoc(const JXRscDoc* doc, int32_t formId, Object* owner, JXView* into);
    static Ref<JXRscInstance> loadDocAs(const JXRscDoc* doc, int32_t formId, int32_t klass, int32_t orient,
                                        Object* owner, JXView* into);
    static bool concerns(const JXRscDoc* doc, const JXRscConnection* c, int32_t formId);
    static bool refConcerns(const JXRscDoc* doc, const JXRscRef* r, int32_t formId);
    static Object* resolve(JXRscInstance* ni, const Array* order, int32_t treeIndex, const JXRscRef* r,
                           Object* owner);
    static void awake(Object* o);

    // ---- menus ----
    static Ref<JXMenuBar> loadMenuBar(const JXRscDoc* doc, int32_t treeIndex);
    static Ref<JXMenuBar> loadMainMenu(const JXRscDoc* doc);
};
