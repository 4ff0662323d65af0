/*
 * Holds the two translations behind error reporting: DOS failure to run-time error, and run-time
 * error to message. The file layer passes its DOS results through from_dos, and the fatal report
 * asks error_message for the text. Neither keeps state.
 */
#include "formrun/runtime/errors.h"

namespace formrun {

std::string_view error_message(Error e) {
    switch (e) {
    case Error::IllegalFunctionCall: return "Illegal function call";
    case Error::OutOfMemory: return "Out of memory";
    case Error::OutOfStringSpace: return "Out of string space";
    case Error::BadFileNameOrNumber: return "Bad file name or number";
    case Error::FileNotFound: return "File not found";
    case Error::FileAlreadyOpen: return "File already open";
    case Error::DeviceIOError: return "Device I/O error";
    case Error::DiskFull: return "Disk full";
    case Error::InputPastEndOfFile: return "Input past end of file";
    // from_dos does not produce this one; it comes from name checks made before DOS is asked.
    case Error::BadFileName: return "Bad file name";
    case Error::TooManyFiles: return "Too many files";
    case Error::PermissionDenied: return "Permission denied";
    case Error::DiskNotReady: return "Disk not ready";
    case Error::DiskMediaError: return "Disk-media error";
    case Error::PathFileAccessError: return "Path/File access error";
    case Error::PathNotFound: return "Path not found";
    // Error::None also ends up here, so test for it before asking for a message.
    default: return "Unprintable error";
    }
}

}  // namespace formrun

namespace formrun {

Error from_dos(pc::dos::Error e) {
    using D = pc::dos::Error;
    switch (e) {
    case D::None: return Error::None;
    case D::InvalidFunction:
    case D::InvalidAccessCode: return Error::IllegalFunctionCall;
    case D::FileNotFound:
    // The end of a directory search reads as a missing file, so a search loop has one result to
    // stop on whether nothing matched or the matches ran out.
    case D::NoMoreFiles: return Error::FileNotFound;
    case D::PathNotFound: return Error::PathNotFound;
    case D::TooManyOpenFiles: return Error::TooManyFiles;
    // Read-only files, directories and names outside the current directory.
    case D::AccessDenied:
    case D::FileExists: return Error::PathFileAccessError;
    case D::InvalidHandle: return Error::BadFileNameOrNumber;
    case D::InsufficientMemory: return Error::OutOfMemory;
    // A bad drive letter and a drive that is not ready look the same to the caller.
    case D::InvalidDrive:
    case D::NotReady: return Error::DiskNotReady;
    case D::WriteProtected:
    case D::SharingViolation: return Error::PermissionDenied;
    case D::BadLength:
    case D::SeekError:
    case D::SectorNotFound: return Error::DiskMediaError;
    case D::DiskFull: return Error::DiskFull;
    case D::InvalidData:
    case D::WriteFault:
    case D::ReadFault:
    case D::GeneralFailure: return Error::DeviceIOError;
    }
    // The switch has no default, so this catches a value outside the listed cases and still
    // reports a failure, not success.
    return Error::DeviceIOError;
}

}  // namespace formrun
