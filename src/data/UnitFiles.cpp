// Case-insensitive path lookup and whole-file reads and writes.
#include "data/UnitFiles.h"

#include "data/UnitErrors.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Upper-casing of a..z only, the rule of every name comparison in the game.
bool SameNameIgnoringCase(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] != 0 && i < b.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = x - 'a' + 'A';
        if (y >= 'a' && y <= 'z') y = y - 'a' + 'A';
        if (x != y) return false;
    }
    return a[i] == 0 && i == b.size();
}

// Looks in the folder for an entry whose name equals the component without regard to case.
bool FindInFolder(const std::string& folder, const std::string& component, std::string& found) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool ok = false;
    while (dirent* entry = ::readdir(dir)) {
        if (SameNameIgnoringCase(entry->d_name, component)) {
            found = entry->d_name;
            ok = true;
            break;
        }
    }
    ::closedir(dir);
    return ok;
}

// Writes every byte; 0, or the errno of the write that failed.
int WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += size_t(n);
    }
    return 0;
}

// Writes every byte and closes the file; raises the I/O error of a failure (the file is
// closed then as well).
void WriteAllAndClose(int fd, std::span<const uint8_t> bytes) {
    if (int e = WriteAll(fd, bytes)) {
        ::close(fd);
        RaiseErrnoError(e);
    }
    if (::close(fd) != 0) RaiseErrnoError(errno);
}

// The file a path names once its symbolic links are followed (a relative target counts
// from the link's folder); the path itself when it is no link. After 40 links, the
// kernel's own limit, the name reached is taken as it is.
std::string FollowLinks(std::string path) {
    for (int i = 0; i < 40; ++i) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char target[4096];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n <= 0 || size_t(n) >= sizeof target) break;
        const std::string link(target, size_t(n));
        path = link[0] == '/' ? link : ExtractFilePath(path) + link;
    }
    return path;
}

} // namespace

std::string FindFile(const std::string& path) {
    if (path.empty() || Exists(path)) return path;
    std::string result;
    size_t start = 0;
    if (path[0] == '/') {
        result = "/";
        start = 1;
    }
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string component =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!component.empty()) {
            std::string candidate = result + component;
            std::string found;
            if (!Exists(candidate) && component != "." && component != ".." &&
                FindInFolder(result, component, found))
                candidate = result + found;
            result = candidate;
        }
        if (slash == std::string::npos) break;
        if (!result.empty() && result.back() != '/') result += '/';
        start = slash + 1;
    }
    return result;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(FindFile(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(FindFile(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    int fd = ::open(FindFile(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) RaiseErrnoError(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        RaiseInOutError(ioAccessDenied);
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(st.st_size));
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            RaiseErrnoError(e);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

void WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
    // A symbolic link is written through: the file it leads to is replaced, in its own
    // folder, and the link stays.
    const std::string target = FollowLinks(FindFile(path));
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // A file without write permission is left as it is, also for a user (root) whom the
    // system would let write it: its owner made it read-only.
    if (exists && ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0))
        RaiseInOutError(ioAccessDenied);

    std::string temp = target + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0) {
        // The new file takes the old one's permissions (and owner, where that is allowed);
        // a file made anew those of a plain create.
        mode_t mode;
        if (exists) {
            mode = old.st_mode & 07777;
            if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
                (void)!::fchown(fd, old.st_uid, old.st_gid);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0644 & ~mask;
        }
        int e = ::fchmod(fd, mode) != 0 ? errno : 0;
        if (e == 0) e = WriteAll(fd, bytes);
        if (e == 0 && ::fsync(fd) != 0) e = errno;
        if (::close(fd) != 0 && e == 0) e = errno;
        if (e == 0 && ::rename(temp.c_str(), target.c_str()) != 0) e = errno;
        if (e != 0) {
            // Whatever failed, no temporary file stays behind and the old file is whole.
            ::unlink(temp.c_str());
            RaiseErrnoError(e);
        }
        return;
    }
    // The folder refuses new files: the file itself is overwritten.
    fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) RaiseErrnoError(errno);
    WriteAllAndClose(fd, bytes);
}

void CreateEmptyFile(const std::string& path) {
    int fd = ::open(FindFile(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) RaiseErrnoError(errno);
    if (::close(fd) != 0) RaiseErrnoError(errno);
}

void AppendFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
    int fd = ::open(FindFile(path).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) RaiseErrnoError(errno);
    WriteAllAndClose(fd, bytes);
}

std::string ExtractFilePath(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
