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

void WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            RaiseErrnoError(e);
        }
        done += size_t(n);
    }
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
    std::string target = FindFile(path);
    std::string temp = target + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        WriteAll(fd, bytes);
        if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
            int e = errno;
            ::unlink(temp.c_str());
            RaiseErrnoError(e);
        }
        return;
    }
    fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) RaiseErrnoError(errno);
    WriteAll(fd, bytes);
    if (::close(fd) != 0) RaiseErrnoError(errno);
}

void CreateEmptyFile(const std::string& path) {
    int fd = ::open(FindFile(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) RaiseErrnoError(errno);
    if (::close(fd) != 0) RaiseErrnoError(errno);
}

void AppendFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
    int fd = ::open(FindFile(path).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) RaiseErrnoError(errno);
    WriteAll(fd, bytes);
    if (::close(fd) != 0) RaiseErrnoError(errno);
}

std::string ExtractFilePath(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
