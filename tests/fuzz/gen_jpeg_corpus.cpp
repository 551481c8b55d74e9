// Writes the seed corpus of the slide pictures' fuzz target with libjpeg-turbo's encoder:
// small pictures of each subsampling, a greyscale one and a progressive one.
// Run once by hand; its output is committed in tests/fuzz/corpus/jpeg/.
//   gen_jpeg_corpus <folder>
#include "data/UnitFiles.h"

#include <turbojpeg.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    struct {
        const char* Name;
        int Subsampling, Flags, Width, Height;
    } seeds[] = {{"420.jpg", TJSAMP_420, 0, 24, 16},
                 {"444.jpg", TJSAMP_444, 0, 9, 7},
                 {"422.jpg", TJSAMP_422, 0, 17, 8},
                 {"grey.jpg", TJSAMP_GRAY, 0, 16, 16},
                 {"progressive.jpg", TJSAMP_420, TJFLAG_PROGRESSIVE, 20, 12}};
    tjhandle tj = tjInitCompress();
    for (const auto& s : seeds) {
        std::vector<uint8_t> rgb(size_t(s.Width) * s.Height * 3);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = uint8_t(i * 29 + i / 7);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        if (tjCompress2(tj, rgb.data(), s.Width, s.Width * 3, s.Height, TJPF_RGB, &out, &size,
                        s.Subsampling, 80, s.Flags) != 0)
            return 1;
        WriteFileBytes(std::string(argv[1]) + "/" + s.Name, std::vector<uint8_t>(out, out + size));
        tjFree(out);
    }
    tjDestroy(tj);
    return 0;
}
