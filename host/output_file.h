// A file written whole or not at all: into a temporary file beside its name,
// then renamed over it. Only a regular file (or no file) of that name is ever
// replaced: a device, a pipe, a directory or a symbolic link is refused.
#pragma once

#include <string>

namespace pc::output_file {

struct File {
    std::string path;   // the name asked for
    std::string temp;   // the temporary file beside it
    int fd = -1;        // open for writing on `temp`
};

// Opens the temporary file. "" or what is wrong (nothing is left behind then).
std::string open(File& f, const std::string& path);

// Writes all of `bytes` to f.fd. "" or the reason.
std::string write_all(File& f, const std::string& bytes);

// The temporary file, whose fd the caller has closed, takes the name asked
// for. "" or the reason, and the temporary file is gone either way.
std::string commit(File& f);

// Closes f.fd if it is still open and removes the temporary file.
void discard(File& f);

}  // namespace pc::output_file
