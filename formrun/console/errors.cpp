/*
 * Maps run-time error numbers to their message text and folds DOS file errors into run-time
 * errors. Both functions are plain switches that keep no state, and their defaults give any
 * unlisted value a result.
 */
#include "formrun/console/errors.h"

namespace formrun {

std::string_view error_message(Error e) {
    switch (e) {
        case Error::IllegalFunctionCall: return "Illegal function call";
        case Error::OutOfMemory: return "Out of memory";
        case Error::OutOfStringSpace: return "Out of string space";
        case Error::BadFileNameOrNumber: return "Bad file name or number";
        case Error::FileNotFound: return "File not found";
        case Error::DeviceIOError: return "Device I/O error";
        case Error::DiskFull: return "Disk full";
        case Error::InputPastEndOfFile: return "Input past end of file";
        case Error::BadFileName: return "Bad file name";
        case Error::TooManyFiles: return "Too many files";
        case Error::PermissionDenied: return "Permission denied";
        case Error::DiskNotReady: return "Disk not ready";
        case Error::DiskMediaError: return "Disk-media error";
        case Error::PathFileAccessError: return "Path/File access error";
        case Error::PathNotFound: return "Path not found";
        // Error::None has no case and lands here too, so the text alone cannot tell success from
        // an unlisted number.
        default: return "Unprintable error";
    }
}

}  // namespace formrun

namespace formrun {

Error from_dos(pc::dos::Error e) {
    using D = pc::dos::Error;
    switch (e) {
        case D::None: return Error::None;
        case D::FileNotFound: return Error::FileNotFound;
        // Other DOS failures become one device error, so the caller can tell only a missing file
        // apart.
        default: return Error::DeviceIOError;
    }
}

}  // namespace formrun
