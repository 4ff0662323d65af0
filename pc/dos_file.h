// DOS file handles over the DOS view of the directory: open by DOS name,
// read, write, length, close, with failures as DOS error numbers. Programs
// reach host files only through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos_dir.h"

namespace pc::dos {

// Ctrl-Z, DOS's end-of-file mark: readers of text stop at it.
inline constexpr uint8_t kEndOfFile = 0x1A;

struct File {
    int fd = -1;
    std::string device;  // the device the name means ("NUL", "CON", ...), else empty
    bool for_write = false;
    bool owns_fd = true;  // false for standard input and descriptors lent by a caller
};

enum class Mode : uint8_t {
    Read,          // an existing file; FileNotFound otherwise
    ReadOrCreate,  // an existing file, or a new empty one
    Create,        // create or truncate for writing; an existing read-only file is refused
};

struct Rules {
    bool confine = false;  // see resolve()
    // A host file named like a device ("CON.ANS") is that file; the device
    // only when no such file exists. DOS had no such files.
    bool files_over_devices = false;
};

// Only plain files are opened: a directory, pipe or device node gives
// AccessDenied, and the open never waits for a writer or a reader. A name that
// means a device opens nothing: `device` says which, reads give no bytes and
// writes are taken whole (the caller decides which devices it offers).
Error open(std::string_view dos_path, Mode mode, const Rules& rules, File& f);
// A host file named on a program's command line, opened for reading by its
// host path, outside the DOS view. The same rules as open(); "" or what is
// wrong, in the host's words, for the user.
std::string open_host_file(const std::string& host_path, File& f);
// Handle 0, never closed by close().
File standard_input();
// Whether standard input is the console (a terminal) rather than a file or pipe.
bool stdin_is_console();

// One host read: `got` is 0 only at the end of the file.
Error read_some(File& f, void* buf, size_t n, size_t& got);
// `got` < n only at the end of the file.
Error read(File& f, void* buf, size_t n, size_t& got);
// All bytes reach the OS before it returns, or none do: on a failure the part
// already written is taken back, so a file never ends in a torn record.
Error write(File& f, std::string_view bytes);
Error length(File& f, uint32_t& out);
Error close(File& f);  // idempotent

// Whether `dos_path` names the file open in `f` (any spelling: case, alias, link).
bool names_open_file(std::string_view dos_path, const Rules& rules, const File& f);

}  // namespace pc::dos
