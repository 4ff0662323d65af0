#include "formrun/console/dos_files.h"

namespace formrun::console {

Error create_file(std::string_view, File&) { return Error::PathFileAccessError; }
Error open_read(std::string_view, bool, File&) { return Error::FileNotFound; }
Error read(File&, void*, size_t, size_t& got) { got = 0; return Error::BadFileNameOrNumber; }
Error write(File&, std::string_view) { return Error::BadFileNameOrNumber; }
Error length(File&, uint32_t& out) { out = 0; return Error::BadFileNameOrNumber; }
Error close(File& f) { f.fd = -1; return Error::None; }
Error find_first(Find&, std::string_view, std::string&) { return Error::FileNotFound; }
Error find_next(Find&, std::string&) { return Error::FileNotFound; }

}  // namespace formrun::console
