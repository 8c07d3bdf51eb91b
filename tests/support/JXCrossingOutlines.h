// Outlines that cross themselves, as a user draws them: a pentagram traced
// point by point, a freehand scribble, and a ring that goes round twice. Each
// is a closed ring of whole-pixel points of a chosen count inside a square,
// for the drawing tests of every backend, and the closed shape through one.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "toolkit/drawing/JXShapePath.h"

namespace jxtest {

enum class Crossing { Pentagram, Scribble, Ring };

inline const char* crossingName(Crossing c) {
    return c == Crossing::Pentagram ? "pentagram" : c == Crossing::Scribble ? "scribble" : "ring";
}

// `points` points inside the square (left, top) .. (left + side, top + side).
inline std::vector<std::pair<int32_t, int32_t>> crossingRing(Crossing c, int32_t points, int32_t left, int32_t top,
                                                             int32_t side) {
    std::vector<std::pair<int32_t, int32_t>> ring;
    const double pi = 3.14159265358979323846, half = side / 2.0, cx = left + half, cy = top + half;
    if (c == Crossing::Pentagram) {
        // The five-pointed star drawn without lifting the pen: its middle
        // pentagon is wound twice.
        double vx[5], vy[5];
        for (int k = 0; k < 5; ++k) {
            const double a = -pi / 2 + k * 4 * pi / 5;
            vx[k] = cx + 0.95 * half * std::cos(a), vy[k] = cy + 0.95 * half * std::sin(a);
        }
        for (int32_t i = 0; i < points; ++i) {
            const double s = 5.0 * i / points;
            const int e = int(s) % 5;
            const double f = s - int(s);
            const int e1 = (e + 1) % 5;
            ring.emplace_back(int32_t(std::lround(vx[e] + f * (vx[e1] - vx[e]))),
                              int32_t(std::lround(vy[e] + f * (vy[e1] - vy[e]))));
        }
    } else if (c == Crossing::Ring) {
        // Twice round the centre with a radius that swings in and out: bands
        // wound once and the middle wound twice.
        for (int32_t i = 0; i < points; ++i) {
            const double t = 4 * pi * i / points, r = half * (0.62 + 0.3 * std::sin(2.5 * t));
            ring.emplace_back(int32_t(std::lround(cx + r * std::cos(t))), int32_t(std::lround(cy + r * std::sin(t))));
        }
    } else {
        // A pen wandering with a slowly turning heading, kept inside by
        // turning back at the edges; the ring closes with a stroke home.
        uint32_t seed = 20261216u;
        auto rnd = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24);
        };
        double x = cx, y = cy, heading = 0, turn = 0;
        const double step = side / 40.0 + 1;
        for (int32_t i = 0; i < points; ++i) {
            ring.emplace_back(int32_t(std::lround(x)), int32_t(std::lround(y)));
            turn = 0.8 * turn + 0.35 * (rnd() - 0.5);
            heading += turn;
            double nx = x + step * std::cos(heading), ny = y + step * std::sin(heading);
            if (nx < left + 2 || nx > left + side - 2 || ny < top + 2 || ny > top + side - 2) {
                heading = std::atan2(cy - y, cx - x) + (rnd() - 0.5);
                nx = x + step * std::cos(heading), ny = y + step * std::sin(heading);
            }
            x = nx, y = ny;
        }
    }
    return ring;
}

// A closed shape through the ring's points, as a program builds one.
inline Ref<JXShapePath> closedPath(const std::vector<std::pair<int32_t, int32_t>>& ring) {
    Ref<JXShapePath> p = make<JXShapePath>();
    for (size_t i = 0; i < ring.size(); ++i) {
        if (i == 0) p->moveTo(int16_t(ring[i].first), int16_t(ring[i].second));
        else p->lineTo(int16_t(ring[i].first), int16_t(ring[i].second));
    }
    p->close();
    return p;
}

}  // namespace jxtest
