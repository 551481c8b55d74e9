// The configuration dialog's save: preset choice and the plain create-write-close of the
// settings file, reporting the C library's error text.
#include "setup/SetupSave.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

SettingsType ZeroSettings() {
    std::array<uint8_t, SettingsFileSize> zeros{};
    return DecodeSettings(zeros);
}

void FillFromChoice(SettingsType& record, TSetupChoice choice) {
    if (choice.Safe) record = SettingsPreset(TSettingsPreset::Safe);
    if (choice.Minimum) record = SettingsPreset(TSettingsPreset::Minimum);
    if (choice.Optimal) record = SettingsPreset(TSettingsPreset::Optimal);
}

namespace {

std::string ErrorText(int code) { return std::strerror(code); }

} // namespace

std::string WriteSetupFile(const std::string& path, const SettingsType& record) {
    const std::array<uint8_t, SettingsFileSize> bytes = EncodeSettings(record);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return ErrorText(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that makes no progress without an error (n == 0) is a full device.
            int code = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return ErrorText(code);
        }
        done += size_t(n);
    }
    // close reports errors that a delayed write met (a full disk on a network folder).
    if (::close(fd) != 0) return ErrorText(errno);
    return {};
}
