// A table whose rows show names and whose drags carry paths, as a file
// manager's does: its rowDragText override answers, not the first cell. Each
// build's drag test gives the folder in its own system's form.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Object.h"
#include "toolkit/views/JXTableView.h"

namespace jxtest {

struct PathRows : Object, JXTableDataSource {
    std::vector<std::string> names{"notes.txt", "plan.txt", "music"};
    int32_t numberOfRows(JXTableView*) override { return int32_t(names.size()); }
    const char* valueForCell(JXTableView*, int32_t row, int32_t col) override {
        return col == 0 ? names[size_t(row)].c_str() : "12 KB";
    }
};

struct PathTable : JXTableView {
    // `folder` ends in the system's separator ("/home/user/").
    explicit PathTable(std::string folder) : folder(std::move(folder)) {}
    const char* rowDragText(int32_t row) override {
        path = folder + std::string(nativeCellText(row, 0));
        return path.c_str();
    }
    std::string folder, path;
};

}  // namespace jxtest
