// FORMRUN's files: output file, "ANSI:" display files and the directory
// search used by discovery. Every name is a DOS name confined to the current
// directory, because scripts come from strangers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formrun/runtime/errors.h"
#include "pc/dos_dir.h"
#include "pc/dos_file.h"

namespace formrun::runtime {

struct File : pc::dos::File {
    std::string name;  // as the script gave it
};

// Output file: create or truncate for writing. Confined to the current directory.
Error create_file(std::string_view name, File& f);
// Open for reading; a name that does not exist is created empty first when
// `create_missing` (what the "ANSI:" open does); else FileNotFound.
Error open_read(std::string_view name, bool create_missing, File& f);
// `got` < n only at the end of the file.
Error read(File& f, void* buf, size_t n, size_t& got);
// All bytes reach the OS before it returns (no buffering), or an error.
Error write(File& f, std::string_view bytes);
Error length(File& f, uint32_t& out);
Error close(File& f);  // idempotent
// Whether `name` is the file open in `f`, in any spelling (case, ~N alias, link).
bool names_file(const File& f, std::string_view name);

// Directory search for plain files (attribute 0: read-only included), DOS
// names; files named like devices and links leading out are not found.
struct Find {
    pc::dos::Search s;
};
Error find_first(Find& f, std::string_view mask, std::string& name);  // FileNotFound when none
Error find_next(Find& f, std::string& name);                          // FileNotFound at the end

}  // namespace formrun::runtime
