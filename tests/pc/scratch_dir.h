// A test fixture that runs each test in a fresh directory `root/work`, with
// `root/outside.txt` beside it for the tests that try to leave.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace test_util {

class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/dosdir-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        std::filesystem::create_directory(root_ / "work");
        put(root_ / "outside.txt", "secret");
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(root_ / "work");
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(root_);
    }
    static void put(const std::filesystem::path& p, const std::string& body = "") {
        std::ofstream(p, std::ios::binary) << body;
    }
    static std::string get(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path root_, old_;
};

}  // namespace test_util
