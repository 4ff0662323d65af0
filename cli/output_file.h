// Where the files the programs write go (artshow --png and --record, Print
// Screen). "-" is standard output. A plain file (or a new name) is replaced
// whole or not at all: the output is written to an unnamed file in its
// directory and then takes the name. A symbolic link is followed and its
// target replaced so, keeping its permission bits and group; a new file
// gets 0666 less the umask. An existing node that is no plain file (a device, a
// pipe, a socket) is written in place; a terminal is refused. Nothing else is
// created, and however the run ends meanwhile nothing is left behind
// (cli/run_end); a signal during the step that gives OUT its name waits for it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace cli::output_file {

struct File {
    int fd = -1;            // write the output here
    bool in_place = false;  // fd is the node itself (standard output, a device, a pipe, a socket)
    std::string target;     // the plain file (or free name) the temporary file becomes
    std::string temp;       // the temporary file's name; "" while it has none
    int cleanup = -1;       // its removal, registered with run_end

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();
};

// The first of `inputs` (files a run reads; "-" is standard input) that is
// the plain file writing `out` would replace or write into ("-": standard
// output), through any link or other name; npos if none is.
size_t same_file(const std::string& out, std::span<const std::string> inputs);

// Opens what `path` names for writing. "" or what is wrong; nothing is left
// behind then.
std::string open(File& f, const std::string& path);

// Opens a temporary file in the directory of `prefix`, for commit_new.
std::string open_new(File& f, const std::string& prefix);

// Writes all of `bytes` to `fd`. "" or the reason.
std::string write_all(int fd, std::string_view bytes);

// The output takes its place: the temporary file its name, or the node
// written in place is closed. "" or the reason; f is closed either way and
// nothing of it but OUT remains.
std::string commit(File& f);

// The temporary file from open_new takes the first free name
// "<prefix>NNNN<suffix>" (0001 up), never replacing a file. Sets `name` to
// the name used.
std::string commit_new(File& f, const std::string& prefix, const std::string& suffix, std::string& name);

// Closes f and removes the temporary file: OUT stays as it was.
void discard(File& f);

// open, write_all and commit: `bytes` as the whole of `path`, or nothing of them.
std::string write_whole(const std::string& path, std::string_view bytes);

// Tests: temporary files get a name at once, as on a filesystem that has no
// unnamed ones (O_TMPFILE).
void use_named_temp_files(bool named);

}  // namespace cli::output_file
