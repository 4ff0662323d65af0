#include "formrun/runtime/dos_files.h"

#include <climits>

namespace formrun::runtime {

namespace {

// The name as DOS takes it, with what the run-time refuses itself refused:
// every part must be a valid name, and the file's own part must have a DOS
// form, to which it is cut (see short_form).
Error dos_name(std::string_view name, std::string& out) {
    if (name.empty()) return Error::BadFileName;
    // A drive letter is for the resolver to refuse.
    size_t start = name.size() >= 2 && name[1] == ':' ? 2 : 0;
    for (size_t i = start; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '\\' && name[i] != '/') continue;
        std::string_view part = name.substr(start, i - start);
        // An empty part is a doubled or leading separator, which it also judges.
        if (!part.empty() && (!pc::dos::valid_name(part) || part.size() > NAME_MAX))
            return Error::BadFileName;
        if (i == name.size()) {
            std::string cut;
            if (!pc::dos::short_form(part, cut)) return Error::BadFileName;
            out = std::string(name.substr(0, start)) + cut;
            return Error::None;
        }
        start = i + 1;
    }
    return Error::None;
}

constexpr pc::dos::Rules kRules{.confine = true};

// Opens a script's file name inside the current directory. Only the null
// device is offered: the console belongs to the screen, and there is no
// printer or serial port.
Error open(std::string_view name, pc::dos::Mode mode, File& f) {
    close(f);
    f.name = std::string(name);
    std::string dos;
    if (Error e = dos_name(name, dos); e != Error::None) return e;
    if (Error e = from_dos(pc::dos::open(dos, mode, kRules, f)); e != Error::None) return e;
    if (!f.device.empty() && f.device != "NUL") {
        close(f);
        return Error::DeviceIOError;
    }
    return Error::None;
}

}  // namespace

Error create_file(std::string_view name, File& f) { return open(name, pc::dos::Mode::Create, f); }

Error open_read(std::string_view name, bool create_missing, File& f) {
    return open(name, create_missing ? pc::dos::Mode::ReadOrCreate : pc::dos::Mode::Read, f);
}

Error read(File& f, void* buf, size_t n, size_t& got) { return from_dos(pc::dos::read(f, buf, n, got)); }

Error write(File& f, std::string_view bytes) { return from_dos(pc::dos::write(f, bytes)); }

Error length(File& f, uint32_t& out) { return from_dos(pc::dos::length(f, out)); }

Error close(File& f) { return from_dos(pc::dos::close(f)); }

bool names_file(const File& f, std::string_view name) { return pc::dos::names_open_file(name, kRules, f); }

namespace {

// Host files named like devices are left out: opening one by its name gives
// the device, which the opener refuses.
Error next_file(Find& f, pc::dos::Error err, pc::dos::Entry& e, std::string& name) {
    while (err == pc::dos::Error::None && !pc::dos::device_name(e.name).empty())
        err = pc::dos::find_next(f.s, e);
    if (err != pc::dos::Error::None) return from_dos(err);
    name = e.name;
    return Error::None;
}

}  // namespace

Error find_first(Find& f, std::string_view mask, std::string& name) {
    pc::dos::Entry e;
    return next_file(f, pc::dos::find_first(f.s, mask, 0, e), e, name);
}

Error find_next(Find& f, std::string& name) {
    pc::dos::Entry e;
    return next_file(f, pc::dos::find_next(f.s, e), e, name);
}

}  // namespace formrun::runtime
