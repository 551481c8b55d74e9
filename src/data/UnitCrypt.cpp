// The data reader: decoding, the one-file cache and the borrowed random generator.
#include "data/UnitCrypt.h"

#include "data/ByteReader.h"
#include "data/UnitErrors.h"
#include "data/UnitFiles.h"
#include "data/UnitRandom.h"
#include "data/UnitUtils.h"

namespace {

std::vector<std::string> Lines;
std::string CachedName;
int32_t LinePosition = 0;
bool EndFlag = false;

// Borrows the game's generator for the scramble stream and gives its state back on every
// way out, errors included.
class TBorrowedGenerator {
public:
    TBorrowedGenerator() : Saved(RandSeed) { RandSeed = DataScrambleSeed; }
    ~TBorrowedGenerator() { RandSeed = Saved; }
    TBorrowedGenerator(const TBorrowedGenerator&) = delete;
    TBorrowedGenerator& operator=(const TBorrowedGenerator&) = delete;

private:
    uint32_t Saved;
};

} // namespace

int DecodeDataLines(std::span<const uint8_t> bytes, std::vector<std::string>& lines) {
    TBorrowedGenerator borrow;
    TByteReader reader(bytes);
    while (!reader.AtEnd()) {
        lines.emplace_back();
        int32_t length = reader.I32();
        if (reader.Failed()) return ioReadBeyondEnd;
        if (length < 0 || length > MaxDataLineLength) return ioInvalidFormat;
        std::span<const uint8_t> text = reader.Span(size_t(length));
        if (reader.Failed()) return ioReadBeyondEnd;
        std::string& line = lines.back();
        line.resize(size_t(length));
        for (int32_t i = 0; i < length; ++i) line[size_t(i)] = char(text[size_t(i)] ^ uint8_t(Random(256)));
    }
    return 0;
}

std::vector<uint8_t> EncodeDataLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (line.size() > size_t(MaxDataLineLength)) RaiseInOutError(ioInvalidFormat);
    TBorrowedGenerator borrow;
    TByteWriter writer;
    for (const std::string& line : lines) {
        writer.I32(int32_t(line.size()));
        for (char c : line) writer.U8(uint8_t(uint8_t(c) ^ uint8_t(Random(256))));
    }
    return std::move(writer.Result());
}

void WriteDataFile(const std::string& FileName, const std::vector<std::string>& lines) {
    std::vector<uint8_t> bytes = EncodeDataLines(lines);
    WriteFileBytes(FileName, bytes);
}

void OpenDataFile(const std::string& FileName) {
    LinePosition = 0;
    EndFlag = false;
    if (!CachedName.empty() && UpperText(FileName) == UpperText(CachedName)) return;
    // The file is read before the cache is emptied: a file that cannot be opened leaves
    // the cached name and its lines together, so a later open of that name still hands
    // out the right lines.
    std::vector<uint8_t> bytes = ReadFileBytes(FileName);
    Lines.clear();
    CachedName = FileName;
    if (int error = DecodeDataLines(bytes, Lines); error != 0) {
        CachedName.clear();
        Lines.clear();
        RaiseInOutError(error);
    }
}

void NextDataLine(std::string& Line) {
    if (LinePosition >= 0 && size_t(LinePosition) < Lines.size()) {
        Line = Lines[size_t(LinePosition)];
    } else {
        Line.clear();
        EndFlag = true;
    }
    ++LinePosition;
}

bool DataFileEnd() { return EndFlag; }

void ResetDataReader() {
    Lines.clear();
    CachedName.clear();
    LinePosition = 0;
    EndFlag = false;
}
