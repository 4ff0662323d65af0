// Where the shared corpus of real ANSI art is: $VORN_CORPUS when set, else
// ../shared/corpus beside the source tree. Tests and benchmarks both read it
// from there; it never lives in the project. Header only, so benchmarks can
// use it without the test framework.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

struct CorpusDir {
    std::filesystem::path path;  // empty when there is none
    std::string why_not;         // then: one line saying where it was looked for
};

inline CorpusDir find_corpus(const std::filesystem::path& source_dir) {
    const char* env = std::getenv("VORN_CORPUS");
    const bool given = env && *env;
    const std::filesystem::path p =
        given ? std::filesystem::path(env) : source_dir / ".." / "shared" / "corpus";
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) return {std::filesystem::weakly_canonical(p, ec), ""};
    if (given) return {{}, "VORN_CORPUS=" + p.string() + " is not a directory"};
    return {{}, "no corpus at " + p.lexically_normal().string() + " (set VORN_CORPUS to its directory)"};
}

}  // namespace test_support
