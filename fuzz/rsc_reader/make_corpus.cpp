// Writes the seed corpora of fuzz_rsc_reader and fuzz_rsc_v2 from the test-side
// writer. Build and run from the repository root:
//   g++ -std=c++20 -I tests/toolkit/resources fuzz/rsc_reader/make_corpus.cpp -o /tmp/make_corpus && /tmp/make_corpus .
#include <cstdio>
#include <string>
#include "rsc_fixtures.h"
using namespace rsc_test;
static void w(const std::string& p, const Bytes& b) { FILE* f = fopen(p.c_str(), "wb"); fwrite(b.data(), 1, b.size(), f); fclose(f); }
int main(int, char** argv) {
    std::string r = std::string(argv[1]) + "/fuzz/rsc_reader/corpus/", v = std::string(argv[1]) + "/fuzz/rsc_v2/corpus/";
    for (int ver : {1, 2, 3}) {
        w(r + "forms_v" + std::to_string(ver) + "_be.rsc", formsFile(ver, true));
        w(v + "forms_v" + std::to_string(ver) + ".rsc", formsFile(ver, true));
    }
    w(r + "forms_le.rsc", formsFile(3, false));
    Classic c; c.add({}); c.tree(0); c.freeStrings = {c.addString("s")};
    w(r + "one_object_be.rsc", c.build());
    c.be = false; w(r + "one_object_le.rsc", c.build());
    Classic l; l.add({-1, 1, 3}); l.add({2, -1, -1}); l.add({1, -1, -1}); l.add({0, -1, -1}); l.tree(0);
    w(r + "sibling_loop.rsc", l.build());
    // Links that once cost exponential time: every object the first child of
    // every other, siblings in a ring.
    Classic h;
    for (int i = 0; i < 200; ++i) h.add({int16_t((i + 1) % 200), 0, 199});
    h.tree(0);
    w(r + "hostile_links_ring.rsc", h.build());
    Classic k; for (int i = 0; i < 4; ++i) k.add({}), k.tree(i);
    V2 x; x.version = 3; x.forms.push_back({0, x.str("F"), {{1, 0, 0}, {3, 1, 1}, {3, 2, 2}, {0, 0, 3}}});
    x.maps.push_back({1, {{0, 1}}});
    x.conns.push_back({0, {4, 0, 1}, {0, 1, 0}, x.str("m"), 0x18});
    w(v + "variants.rsc", file(k, x));
}
