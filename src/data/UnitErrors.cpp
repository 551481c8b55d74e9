// Texts of the I/O error codes and the mapping from the C library's errno.
#include "data/UnitErrors.h"

#include <cerrno>

std::string IOErrorText(int code) {
    switch (code) {
    case ioFileNotFound: return "File not found";
    case ioPathNotFound: return "Path not found";
    case ioAccessDenied: return "File access denied";
    case ioReadBeyondEnd: return "Read beyond end of file";
    case ioDiskFull: return "Disk full";
    case ioInvalidFormat: return "Invalid file format";
    default: return "I/O error " + std::to_string(code);
    }
}

void RaiseInOutError(int code) { throw EInOutError(code, IOErrorText(code)); }

// The cases need no break because RaiseInOutError never returns.
void RaiseErrnoError(int errnoValue) {
    switch (errnoValue) {
    case ENOENT: RaiseInOutError(ioFileNotFound);
    case ENOTDIR: RaiseInOutError(ioPathNotFound);
    case EACCES:
    case EPERM:
    case EROFS: RaiseInOutError(ioAccessDenied);
    case ENOSPC: RaiseInOutError(ioDiskFull);
    // The offset keeps other errno values apart from the classic codes: an errno of 28 not matched
    // above would become 1028, and IOErrorText would then give the bare number "I/O error 1028".
    default: RaiseInOutError(1000 + errnoValue);
    }
}
