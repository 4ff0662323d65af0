// The DOS view of a host directory: 8.3 upper-case names (with ~N aliases for
// names that do not fit), DOS wildcard matching, case-insensitive name
// resolution, and errno mapped to DOS error numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {

// DOS error numbers (INT 21h, AX on carry; extended errors for the rest).
enum class Error : uint16_t {
    None = 0,
    InvalidFunction = 1,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    InsufficientMemory = 8,
    InvalidAccessCode = 12,
    InvalidData = 13,
    InvalidDrive = 15,
    NoMoreFiles = 18,
    WriteProtected = 19,
    NotReady = 21,
    BadLength = 24,
    SeekError = 25,
    SectorNotFound = 27,
    WriteFault = 29,
    ReadFault = 30,
    GeneralFailure = 31,
    SharingViolation = 32,
    DiskFull = 39,  // extended error "insufficient disk space"
    FileExists = 80,
};

// Pure mapping: ENOENT is FileNotFound; resolve() itself reports a missing
// directory part as PathNotFound before anything is opened.
Error from_errno(int e);

// Attribute bits of a directory entry and of a search.
inline constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolume = 0x08, kDirectory = 0x10,
                         kArchive = 0x20;

struct Entry {
    std::string name;       // DOS name, "NAME.EXT", upper case, at most 12 characters
    std::string host_path;  // path to open on the host
    uint8_t attr = 0;
    uint32_t size = 0;
    uint16_t time = 0, date = 0;  // DOS packed format
};

struct View;  // a directory as DOS sees it

// A find-first / find-next in progress: the names as they were at find-first,
// each entry looked at when find-next reaches it.
struct Search {
    std::shared_ptr<const View> view;
    std::string dir, mask;
    uint8_t attr = 0;
    size_t next = 0;
};

// Find first (INT 21h/4Eh): `pattern` is a DOS path whose last part may hold
// wildcards ("*.VRN", "SUB\\A?.ANS"). Plain files are always found (read-only
// and archive included); hidden, system and directories only when `attr` asks.
// Entries come in directory order: host names in byte order. Links that lead
// out of the directory they lie in are not found.
// No match gives FileNotFound; a directory part that names nothing, PathNotFound.
Error find_first(Search& s, std::string_view pattern, uint8_t attr, Entry& out);
Error find_next(Search& s, Entry& out);  // INT 21h/4Fh; NoMoreFiles at the end

// DOS wildcard match of one 8.3 name against one mask, name and extension
// separately, case-insensitive ('*' fills the rest of its part, '?' one char
// or the end). Both are cut to 8.3 first, so "*" alone matches only names
// without an extension and "*.*" matches every name.
bool wildcard_match(std::string_view mask, std::string_view dos_name);

// The directory part of a search pattern, where its names are found:
// "SUB\\" of "SUB\\*.VOR", "C:" of "C:*.*", empty for a bare mask.
std::string_view dir_part(std::string_view pattern);

struct Resolved {
    std::string host_path;   // path to hand to the host's open()/creat()
    bool exists = false;     // for a device too: whether a host file has its name
    bool is_device = false;  // CON, NUL, PRN, AUX, ... : see `device`
    std::string device;      // the device name, upper case, when is_device
};

// Turns a DOS path relative to the current directory into a host path:
// each part matched case-insensitively, through ~N aliases, to an existing
// entry; a last part that names nothing keeps its spelling (for create).
// With `confine`, absolute paths, drive letters, ".." that leaves the current
// directory and links that lead out of it give AccessDenied. Without it, "C:"
// is the current directory, other drives are InvalidDrive, "\\" is the root.
// Trailing blanks of a part are dropped, as DOS's blank-padded names drop them;
// code page 437 bytes in a part stand for their UTF-8 host spelling.
// A path that ends in a device name ("NUL", "con.txt") gives is_device.
Error resolve(std::string_view dos_path, bool confine, Resolved& out);

// The device a name part means ("NUL" for "nul.txt"), or empty.
std::string_view device_name(std::string_view part);
// False for a part DOS refuses as a name: empty, control bytes, wildcards,
// separators and the characters " + , ; < = > [ ] |.
bool valid_name(std::string_view part);
// A name part as DOS took it when a program named a file: the name cut to 8
// characters and the extension to 3, a dot with nothing after it dropped
// ("LONGFILENAME.TEXT" is LONGFILE.TEX, "ABC." is ABC). False for what no
// DOS name can be: nothing before the dot (".TXT") or a second dot ("A.B.C").
// "." and ".." stay as they are.
bool short_form(std::string_view part, std::string& out);

}  // namespace pc::dos
