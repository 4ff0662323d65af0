// The command line as artshow's main reads it, for the tests of its runs.
#pragma once

#include <string>
#include <vector>

#include "artshow/request.h"
#include "artshow/usage.h"

namespace test_support {

// "" with the request read into `r`, or the usage error.
inline std::string parse_artshow(const std::vector<std::string>& args, artshow::request::Request& r) {
    std::vector<const char*> argv{"artshow"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    const auto parsed = cli::command_line::parse(artshow::kProgram, int(argv.size()), argv.data());
    if (parsed.action == cli::command_line::Action::usage_error) return parsed.error;
    return artshow::request::parse(parsed, r);
}

}  // namespace test_support
