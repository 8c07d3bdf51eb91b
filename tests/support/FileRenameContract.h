// What every driver's fileRename does, checked through the driver contract
// on real files in a folder the caller gives (its own temporary folder): a
// file takes the new name, replacing a file already there; a folder there is
// never replaced; a missing source changes nothing. Each answer and the files
// afterwards are compared.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "toolkit/core/JXViewDriver.h"

inline void jxCheckFileRenameContract(JXViewDriver* d, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path root = folder / ("rename-contract-" + std::to_string(std::random_device{}()));
    fs::remove_all(root);
    fs::create_directories(root);
    auto put = [](const fs::path& p, const char* text) { std::ofstream(p, std::ios::binary) << text; };
    auto text = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "<none>";
    };
    auto call = [&](const fs::path& a, const fs::path& b) {
        const std::u8string x = a.u8string(), y = b.u8string();
        return d->fileRename(reinterpret_cast<const char*>(x.c_str()), reinterpret_cast<const char*>(y.c_str()));
    };
    const fs::path a = root / "a.txt", b = root / "b.txt", dir = root / "folder", dir2 = root / "other";

    put(a, "A");
    EXPECT_EQ(call(a, b), 1) << "to a new name";
    EXPECT_EQ(text(a), "<none>");
    EXPECT_EQ(text(b), "A");

    put(a, "new");
    EXPECT_EQ(call(a, b), 1) << "onto an existing file: replaced";
    EXPECT_EQ(text(a), "<none>");
    EXPECT_EQ(text(b), "new");

    fs::create_directory(dir);
    EXPECT_EQ(call(b, dir), 0) << "onto a folder: refused";
    EXPECT_EQ(text(b), "new");
    EXPECT_TRUE(fs::is_directory(dir));

    fs::create_directory(dir2);
    put(dir2 / "inside.txt", "kept");
    EXPECT_EQ(call(dir2, dir), 0) << "a folder onto a folder: refused";
    EXPECT_EQ(text(dir2 / "inside.txt"), "kept");
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(call(dir2, root / "renamed"), 1) << "a folder to a new name";
    EXPECT_EQ(text(root / "renamed" / "inside.txt"), "kept");

    EXPECT_EQ(call(root / "missing.txt", b), 0) << "no source";
    EXPECT_EQ(text(b), "new");
    fs::remove_all(root);
}
