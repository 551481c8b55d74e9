// seqtool: sequence files (.seq) to and from PNG pictures.
//   seqtool list FILE.seq                 one line per frame
//   seqtool unpack FILE.seq DIR           PNGs and a frame list in DIR
//   seqtool pack DIR OUT.seq              the sequence file back from DIR
//   seqtool sheet FONT.seq OUT.png [TEXT] a proof sheet of a font, TEXT in UTF-8
// Unpack then pack gives the same bytes. It reads and writes through the engine's codec.
#include "SeqTool.h"

#include <cstdio>
#include <cstring>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: seqtool list FILE.seq\n"
                         "       seqtool unpack FILE.seq DIR\n"
                         "       seqtool pack DIR OUT.seq\n"
                         "       seqtool sheet FONT.seq OUT.png [TEXT]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const char* command = argv[1];
    try {
        if (std::strcmp(command, "list") == 0 && argc == 3) {
            ListSequence(argv[2], stdout);
        } else if (std::strcmp(command, "unpack") == 0 && argc == 4) {
            UnpackSequence(argv[2], argv[3]);
        } else if (std::strcmp(command, "pack") == 0 && argc == 4) {
            PackSequence(argv[2], argv[3]);
        } else if (std::strcmp(command, "sheet") == 0 && (argc == 4 || argc == 5)) {
            DrawFontSheet(argv[2], argv[3], argc == 5 ? argv[4] : "");
        } else {
            return Usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seqtool: %s\n", e.what());
        return 1;
    }
    return 0;
}
