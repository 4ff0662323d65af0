// The command line of both programs: a table of options, parsed into what
// was given, as getopt_long takes them. --help (-h) and --version (-V) are
// always there and need no entry. Without arguments a program runs as it
// always has.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_codes.h"

namespace cli::command_line {

struct Option {
    std::string_view name;  // "--scale"
    std::string_view args;  // its arguments' names, blank-separated ("N", "OUT FILE"), or ""
    std::string_view help;  // one line for --help
};

// One table of options out of two, for options that come from elsewhere
// (the window host's) beside a program's own.
template <std::size_t A, std::size_t B>
constexpr std::array<Option, A + B> join(const std::array<Option, A>& a, const std::array<Option, B>& b) {
    std::array<Option, A + B> r{};
    for (std::size_t i = 0; i < A; ++i) r[i] = a[i];
    for (std::size_t i = 0; i < B; ++i) r[A + i] = b[i];
    return r;
}

// What a program says about itself in --help and --version.
struct Program {
    std::string_view name;            // "formrun"
    std::string_view summary;         // one line under the usage line
    std::span<const Option> options;  // besides --help and --version
    std::string_view keys;            // the keys part of --help, lines ending in '\n'
    std::string_view operands;        // after [OPTION]... in the usage line ("[DIR]"), or ""
};

enum class Action { run, help, version, usage_error };

struct Given {
    std::string_view name;
    std::vector<std::string_view> args;  // as many as its option names
};

struct Result {
    Action action = Action::run;
    std::vector<Given> given;                // the program's own options, in command-line order
    std::vector<std::string_view> operands;  // the other words, in command-line order
    std::string error;                       // usage_error: what was wrong, one line
};

// Reads argv[1..argc-1] in order; the first --help, --version or error
// decides the action. An option's arguments are the words after it, or
// "--name=value" for its first one. A word that does not start with '-', a
// lone "-" and every word after "--" are operands, wherever they stand.
Result parse(const Program& p, int argc, const char* const* argv);

// The last time the option was given, or null.
const Given* find(const Result& r, std::string_view name);

// An option's number: plain decimal digits and, with `places`, a '.' and at
// most that many more, counted in units of 10^-places ("1.5" with 6 places
// is 1500000). No sign, blank, exponent or base prefix; empty when the text
// is none of these or its value passes `max`.
std::optional<uint64_t> decimal(std::string_view s, uint64_t max, unsigned places = 0);

// The texts: usage line and options; all of --help; the --version line.
std::string usage(const Program& p);
std::string help(const Program& p);
std::string version(const Program& p);

// For any action but run: prints what it asks for (help and version on out,
// a usage error as `refuse` does) and returns the exit code: 0, or
// exit_code::kUsage for a usage error.
int finish(const Program& p, const Result& r, std::FILE* out = stdout, std::FILE* err = stderr);

// A usage error found after parsing (a value out of range, options that do
// not go together): prints the one line that is wrong and "Try 'NAME --help'
// for more information." and returns exit_code::kUsage.
int refuse(const Program& p, std::string error, std::FILE* err = stderr);
// The line alone, for an operand that is wrong in another way (a DIR that is
// no directory), with its own exit code.
int refuse(const Program& p, std::string error, int code, std::FILE* err = stderr);

}  // namespace cli::command_line
