// Resource files at the sizes the format allows: reading a file of one
// attribute section of n records (each a logical id of its own) and of four
// such sections that replace each other's values, and reading and loading a
// form among n forms with n outlets to its views. Both grow in proportion to
// n; the figures per record show it.
//
// Files are laid out by the tests' writer; loading builds views through the
// tests' in-memory driver.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/JXTestDriver.h"
#include "toolkit/resources/JXDesignable.h"
#include "toolkit/resources/JXRsc.h"
#include "toolkit/resources/JXRscInstance.h"
#include "toolkit/resources/JXRscReader.h"
#include "toolkit/resources/rsc_writer.h"

using namespace rsc_test;

namespace {

// One dialog tree: a box root with `children` buttons.
Classic oneTree(int children) {
    Classic c;
    Obj root;
    root.typeWord = 20;
    root.w = 40;
    root.h = 20;
    if (children > 0) {
        root.head = 1;
        root.tail = int16_t(children);
    }
    c.add(root);
    const uint32_t text = c.addString("b");
    for (int i = 1; i <= children; ++i) {
        Obj o;
        o.typeWord = 26;
        o.next = int16_t(i == children ? 0 : i + 1);
        o.spec = text;
        c.add(o);
    }
    c.tree(0);
    return c;
}

Bytes attrFile(int records, int sections) {
    V2 v;
    for (int s = 0; s < sections; ++s) {
        std::vector<AttrRec> recs;
        recs.reserve(size_t(records));
        for (int i = 0; i < records; ++i)
            recs.push_back({0, uint16_t(i + 1), 0xFFFF, "autoresize", s % 2 ? "LR" : "TB"});
        v.sections.push_back({"ATTR", attrBody(recs)});
    }
    return file(oneTree(1), v);
}

void BM_ReadAttrRecords(benchmark::State& state) {
    const int n = int(state.range(0)), sections = int(state.range(1));
    const Bytes f = attrFile(n, sections);
    for (auto _ : state) {
        Ref<JXRscDoc> d = JXRscReader::read(f.data(), int32_t(f.size()));
        if (!d || d->attrs->count() != uint32_t(n)) state.SkipWithError("wrong document");
        benchmark::DoNotOptimize(d.get());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * sections);
    state.SetBytesProcessed(state.iterations() * int64_t(f.size()));
}
BENCHMARK(BM_ReadAttrRecords)
    ->ArgNames({"records", "sections"})
    ->Args({8192, 1})
    ->Args({16384, 1})
    ->Args({32768, 1})
    ->Args({65535, 1})
    ->Args({65535, 4})
    ->Unit(benchmark::kMillisecond);

struct Owner : Object, JXDesignable {
    int32_t outlets = 0;
    bool setOutlet(const char*, Object*) override { return ++outlets > 0; }
    bool wireAction(const char*, JXControl*) override { return false; }
};

// n forms without variants (ids 1..n) and n outlets from the owner to the
// four views of the one tree no form lists, loaded as form 0.
Bytes formsFile(int n) {
    V2 v;
    const uint32_t member = v.str("view");
    v.forms.resize(size_t(n));
    for (int i = 0; i < n; ++i) v.forms[size_t(i)].id = uint16_t(i + 1);
    v.conns.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        Conn& c = v.conns[size_t(i)];
        c.kind = JXR_CONN_OUTLET;
        c.src = {JXR_REF_OWNER, 0, 0};
        c.dst = {JXR_REF_VIEW, 0, uint16_t(i % 4)};
        c.member = member;
    }
    return file(oneTree(3), v);
}

void BM_LoadFormWithConnections(benchmark::State& state) {
    const int n = int(state.range(0));
    Ref<JXViewDriver> saved = gDriver;
    Ref<JXTestDriver> driver = JXTestDriver::install(JXTestMode::Gtk);
    const Bytes f = formsFile(n);
    for (auto _ : state) {
        Ref<Owner> owner = make<Owner>();
        Ref<JXRscInstance> ni = JXRsc::load(f.data(), int32_t(f.size()), 0, owner.get(), nullptr);
        if (!ni || ni->bound != n) state.SkipWithError("connections not bound");
        benchmark::DoNotOptimize(ni.get());
    }
    gDriver = saved;
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_LoadFormWithConnections)
    ->ArgName("forms")
    ->Arg(8192)
    ->Arg(16384)
    ->Arg(32768)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond);

}  // namespace
