// Test-side writer of resource files, byte for byte as the format's tables lay
// them out: a classic part (36-byte header, 24-byte object records, 28-byte
// TEDINFO records, free-string and tree tables, strings) in either byte order,
// optionally followed by a big-endian extension block of version 1, 2 or 3.
//
// Layout chosen here: header | strings and TEDINFOs | object table | tree
// table | free-string table | extension block. Tests patch single fields with
// put16/put32 to make damaged files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rsc_test {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, size_t off, uint32_t v, bool be) {
    if (b.size() < off + 2) b.resize(off + 2);
    b[off + (be ? 0 : 1)] = uint8_t(v >> 8);
    b[off + (be ? 1 : 0)] = uint8_t(v);
}
inline void put32(Bytes& b, size_t off, uint32_t v, bool be) {
    if (b.size() < off + 4) b.resize(off + 4);
    for (int i = 0; i < 4; ++i) b[off + size_t(be ? i : 3 - i)] = uint8_t(v >> (24 - 8 * i));
}
inline void app16(Bytes& b, uint32_t v, bool be = true) { put16(b, b.size(), v, be); }
inline void app32(Bytes& b, uint32_t v, bool be = true) { put32(b, b.size(), v, be); }
inline void appStr(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// One object record. Links are relative to the tree's root.
struct Obj {
    int16_t next = -1, head = -1, tail = -1;
    uint16_t typeWord = 20;
    uint16_t flags = 0, state = 0;
    uint32_t spec = 0;
    uint16_t x = 0, y = 0, w = 0, h = 0;
};

// ---- the classic part ----------------------------------------------------------------------
struct Classic {
    bool be = true;
    Bytes data;  // strings and TEDINFO records, placed right after the header
    std::vector<Obj> objects;
    std::vector<int64_t> treeEntries;  // raw tree-table entries (byte offsets); see treeAt
    std::vector<uint32_t> freeStrings;  // offsets
    int16_t freeStringCount = -2;  // -2: the size of freeStrings
    int16_t freeImages = 0;

    // Offset a string will have in the file (data starts at 36).
    uint32_t addString(const std::string& s) {
        const uint32_t off = uint32_t(36 + data.size());
        appStr(data, s);
        data.push_back(0);
        return off;
    }
    uint32_t addTed(const std::string& text, const std::string& tmplt, const std::string& valid, int16_t font,
                    int16_t fontId, int16_t just, uint16_t color, int16_t fontsize, int16_t thickness) {
        const uint32_t t = addString(text), p = addString(tmplt), v = addString(valid);
        if (data.size() & 1) data.push_back(0);
        const uint32_t off = uint32_t(36 + data.size());
        Bytes r;
        app32(r, t, be);
        app32(r, p, be);
        app32(r, v, be);
        app16(r, uint16_t(font), be);
        app16(r, uint16_t(fontId), be);
        app16(r, uint16_t(just), be);
        app16(r, color, be);
        app16(r, uint16_t(fontsize), be);
        app16(r, uint16_t(thickness), be);
        app16(r, uint16_t(text.size() + 1), be);
        app16(r, uint16_t(tmplt.size() + 1), be);
        data.insert(data.end(), r.begin(), r.end());
        return off;
    }
    int add(const Obj& o) {
        objects.push_back(o);
        return int(objects.size()) - 1;
    }
    // A tree whose root is object i (the entry is resolved when the file is built).
    void tree(int rootIndex) { treeEntries.push_back(-1 - rootIndex); }

    uint32_t objectTableOffset() const { return uint32_t(36 + data.size() + (data.size() & 1)); }

    // The classic bytes; the resource size is `resourceSize` (-1: the classic length).
    Bytes build(int64_t resourceSize = -1) const {
        Bytes b(36, 0);
        b.insert(b.end(), data.begin(), data.end());
        if (b.size() & 1) b.push_back(0);
        const uint32_t O = uint32_t(b.size());
        for (const Obj& o : objects) {
            const size_t f = b.size();
            put16(b, f, uint16_t(o.next), be);
            put16(b, f + 2, uint16_t(o.head), be);
            put16(b, f + 4, uint16_t(o.tail), be);
            put16(b, f + 6, o.typeWord, be);
            put16(b, f + 8, o.flags, be);
            put16(b, f + 10, o.state, be);
            put32(b, f + 12, o.spec, be);
            put16(b, f + 16, o.x, be);
            put16(b, f + 18, o.y, be);
            put16(b, f + 20, o.w, be);
            put16(b, f + 22, o.h, be);
        }
        const uint32_t T = uint32_t(b.size());
        for (int64_t e : treeEntries) app32(b, e < 0 ? uint32_t(O + 24 * (-1 - e)) : uint32_t(e), be);
        const uint32_t F = uint32_t(b.size());
        for (uint32_t s : freeStrings) app32(b, s, be);
        put16(b, 0, 1, be);  // format version, not read
        put16(b, 2, objects.empty() ? 0 : O, be);
        put16(b, 10, freeStrings.empty() ? 0 : F, be);
        put16(b, 18, treeEntries.empty() ? 0 : T, be);
        put16(b, 20, uint32_t(objects.size()), be);
        put16(b, 22, uint32_t(treeEntries.size()), be);
        put16(b, 30, uint16_t(freeStringCount == -2 ? int16_t(freeStrings.size()) : freeStringCount), be);
        put16(b, 32, uint16_t(freeImages), be);
        put16(b, 34, uint32_t(resourceSize < 0 ? b.size() : uint64_t(resourceSize)), be);
        return b;
    }
};

// ---- the extension block -------------------------------------------------------------------
struct Ref6 {
    uint8_t space = 0;
    uint16_t a = 0, b = 0;
};
struct Variant {
    uint16_t klass = 0, orient = 0, tree = 0;
};
struct Form {
    uint16_t id = 0;
    uint32_t name = 0;
    std::vector<Variant> variants;
};
struct MapEntry {
    uint16_t object = 0, logical = 0;
};
struct Map {
    uint16_t tree = 0;
    std::vector<MapEntry> entries;
};
struct Top {
    uint16_t id = 0;
    uint32_t cls = 0, label = 0;
};
struct Conn {
    uint8_t kind = 0;
    Ref6 src, dst;
    uint32_t member = 0, scope = 0;
};
struct Section {
    std::string tag;
    Bytes body;
};

struct V2 {
    int version = 3;
    std::vector<Form> forms;
    std::vector<Map> maps;
    std::vector<std::pair<Ref6, uint32_t>> classOverrides;
    std::vector<Top> tops;
    std::vector<Conn> conns;
    std::vector<uint16_t> presCounts;  // one pres record per entry, with n 4-byte items
    std::vector<Section> sections;
    Bytes storage{0};  // starts with a zero byte: reference 0 is ""
    int64_t sizeOverride = -1;  // the block's size word, when a test wants it wrong

    uint32_t str(const std::string& s) {
        const uint32_t off = uint32_t(storage.size());
        appStr(storage, s);
        storage.push_back(0);
        return off;
    }
    static void ref(Bytes& b, const Ref6& r) {
        b.push_back(r.space);
        app16(b, r.a);
        app16(b, r.b);
        b.push_back(0);
    }
    Bytes build() const {
        Bytes b;
        appStr(b, version == 1 ? "JXNA" : "JXNB");
        app32(b, uint32_t(version));
        app32(b, 0);  // size, patched below
        app16(b, uint32_t(classOverrides.size()));
        app16(b, uint32_t(tops.size()));
        app16(b, uint32_t(conns.size()));
        if (version == 1) {
            app16(b, 0);
        } else {
            app16(b, uint32_t(forms.size()));
            app16(b, uint32_t(maps.size()));
            app16(b, uint32_t(presCounts.size()));
            if (version == 3) {
                app16(b, uint32_t(sections.size()));
                app16(b, 0);
            }
        }
        for (const Form& f : forms) {
            app16(b, f.id);
            app32(b, f.name);
            app16(b, uint32_t(f.variants.size()));
            app16(b, 0);
            for (const Variant& v : f.variants) {
                app16(b, uint32_t(v.klass) | uint32_t(v.orient) << 14);
                app16(b, v.tree);
            }
        }
        for (const Map& m : maps) {
            app16(b, m.tree);
            app16(b, uint32_t(m.entries.size()));
            for (const MapEntry& e : m.entries) {
                app16(b, e.object);
                app16(b, e.logical);
            }
        }
        for (const auto& [r, cls] : classOverrides) {
            ref(b, r);
            app32(b, cls);
        }
        for (const Top& t : tops) {
            app16(b, t.id);
            app32(b, t.cls);
            if (version == 3) app32(b, t.label);
        }
        for (const Conn& c : conns) {
            b.push_back(c.kind);
            b.push_back(0);
            ref(b, c.src);
            ref(b, c.dst);
            app32(b, c.member);
            if (version == 3) app32(b, c.scope);
        }
        for (uint16_t n : presCounts) {
            app16(b, 0);
            app16(b, n);
            app32(b, 0);
            b.insert(b.end(), size_t(4) * n, 0xAB);
        }
        for (const Section& s : sections) {
            appStr(b, s.tag);
            app32(b, uint32_t(s.body.size()));
            b.insert(b.end(), s.body.begin(), s.body.end());
            if (s.body.size() & 1) b.push_back(0);
        }
        b.insert(b.end(), storage.begin(), storage.end());
        put32(b, 8, uint32_t(sizeOverride >= 0 ? uint64_t(sizeOverride) : b.size()), true);
        return b;
    }
};

// Bodies of the known sections.
struct NameRec {
    uint16_t tree, object;
    std::string name;
};
inline Bytes nameBody(const std::vector<NameRec>& recs) {
    Bytes b;
    app16(b, uint32_t(recs.size()));
    for (const NameRec& r : recs) {
        app16(b, r.tree);
        app16(b, r.object);
        app16(b, uint32_t(r.name.size()));
        appStr(b, r.name);
    }
    return b;
}
struct AttrRec {
    uint16_t formId, logicalId, theme;
    std::string key, value;
};
inline Bytes attrBody(const std::vector<AttrRec>& recs) {
    Bytes b;
    app16(b, uint32_t(recs.size()));
    for (const AttrRec& r : recs) {
        app16(b, r.formId);
        app16(b, r.logicalId);
        app16(b, r.theme);
        app16(b, uint32_t(r.key.size()));
        appStr(b, r.key);
        app16(b, uint32_t(r.value.size()));
        appStr(b, r.value);
    }
    return b;
}

// A whole file: classic part with the block at its resource size.
inline Bytes file(const Classic& c, const V2& v) {
    Bytes probe = c.build();
    Bytes b = c.build(int64_t(probe.size()));
    Bytes x = v.build();
    b.insert(b.end(), x.begin(), x.end());
    return b;
}

}  // namespace rsc_test
