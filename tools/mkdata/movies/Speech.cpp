// espeak-ng through posix_spawnp: argument vector, no shell, so nothing in a text can act
// as an option or a command; the text goes in a temporary file (-f) and the wave comes
// back in another (-w), both removed whatever happens.
#include "movies/Speech.h"

#include "data/UnitFiles.h"
#include "platform/WaveFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A temporary file that is removed when it goes out of scope.
class TTempFile {
public:
    explicit TTempFile(const char* suffix) {
        std::string pattern = std::string("/tmp/vostrane-voice-XXXXXX") + suffix;
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = ::mkstemps(name.data(), int(std::strlen(suffix)));
        if (fd < 0)
            throw std::runtime_error(std::string("cannot make a temporary file: ") +
                                     std::strerror(errno));
        ::close(fd);
        Path = name.data();
    }
    ~TTempFile() { std::remove(Path.c_str()); }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    std::string Path;
};

} // namespace

std::vector<int16_t> Speak(const std::string& utf8, const TVoice& voice, int rate) {
    TTempFile text(".txt"), wave(".wav");
    WriteFileBytes(text.Path,
                   std::span(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()));

    const std::string speed = std::to_string(voice.WordsPerMinute),
                      pitch = std::to_string(voice.Pitch), gap = std::to_string(voice.WordGap);
    const char* args[] = {
        "espeak-ng", "-v", voice.Name.c_str(), "-s", speed.c_str(),     "-p",   pitch.c_str(), "-g",
        gap.c_str(), "-w", wave.Path.c_str(),  "-f", text.Path.c_str(), nullptr};
    // Its chatter on standard output would only clutter the build's log.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = ::posix_spawnp(&pid, "espeak-ng", &actions, nullptr,
                                 const_cast<char* const*>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error(
            "cannot run espeak-ng (" + std::string(std::strerror(spawned)) +
            "): the briefings are spoken by it; install the Debian package espeak-ng");
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("lost espeak-ng: " + std::string(std::strerror(errno)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("espeak-ng failed (voice " + voice.Name + ")");

    std::vector<uint8_t> bytes = ReadFileBytes(wave.Path);
    TWaveImage image;
    std::string error;
    if (!ParseWave(bytes, image, &error) || image.Format.BitsPerSample != 16 ||
        image.Format.Channels != 1)
        throw std::runtime_error("espeak-ng gave no usable wave" +
                                 (error.empty() ? "" : ": " + error));
    const size_t frames = image.Data.size() / 2;
    if (frames < 2) throw std::runtime_error("espeak-ng spoke nothing");
    auto sample = [&](size_t i) {
        return double(int16_t(image.Data[2 * i] | image.Data[2 * i + 1] << 8));
    };
    // To the caller's rate by linear interpolation (espeak-ng speaks at 22050 Hz).
    std::vector<int16_t> out;
    const double step = double(image.Format.SamplesPerSec) / rate;
    out.reserve(size_t(double(frames) / step) + 1);
    for (double pos = 0; pos + 1 < double(frames); pos += step) {
        size_t i = size_t(pos);
        double f = pos - double(i);
        out.push_back(int16_t(std::lrint(sample(i) * (1 - f) + sample(i + 1) * f)));
    }
    return out;
}
