// The tokenizer state, the error log, the battle files' checksum and the receive queue.
#include "data/UnitUtils.h"

#include "data/ByteReader.h"
#include "data/UnitErrors.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"

#include <charconv>
#include <cmath>
#include <span>

namespace {

std::string FieldLine;
size_t FieldPosition = 1; // 1-based index of the next character to look at

} // namespace

std::string UpperText(const std::string& S) {
    std::string result = S;
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return result;
}

void SetFieldLine(const std::string& Line) {
    FieldLine = Line;
    FieldPosition = 1;
}

std::string NextField(bool UpperCase) {
    size_t i = FieldPosition - 1; // 0-based
    while (i < FieldLine.size() && FieldLine[i] == ' ')
        ++i;
    if (i >= FieldLine.size()) {
        FieldPosition = FieldLine.size() + 1;
        return {};
    }
    size_t comma = FieldLine.find(',', i);
    size_t end = comma == std::string::npos ? FieldLine.size() : comma;
    std::string field = FieldLine.substr(i, end - i);
    FieldPosition = end + 2; // the 1-based index of the comma, plus one
    if (UpperCase) field = UpperText(field);
    return TrimLine(field);
}

std::string TrimLine(const std::string& Text) {
    size_t first = 0, last = Text.size();
    while (first < last && static_cast<unsigned char>(Text[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(Text[last - 1]) <= 32)
        --last;
    return Text.substr(first, last - first);
}

int32_t FieldInt(const std::string& Field) {
    const char* p = Field.data();
    const char* end = p + Field.size();
    // from_chars takes no plus sign; one sign only ("+-1" is no number).
    if (p != end && *p == '+' && ++p != end && *p == '-') return 0;
    int64_t v = 0;
    auto [at, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || at != end || p == end || v < INT32_MIN || v > INT32_MAX) return 0;
    return int32_t(v);
}

float FieldFloat(const std::string& Field) {
    const char* p = Field.data();
    const char* end = p + Field.size();
    if (p != end && *p == '+' && ++p != end && *p == '-') return 0.0f;
    float v = 0;
    auto [at, ec] = std::from_chars(p, end, v, std::chars_format::general);
    if (ec != std::errc() || at != end || p == end || !std::isfinite(v)) return 0.0f;
    return v;
}

void WriteErrorLog(const std::string& Text) {
    std::string line = Text + "\r\n";
    AppendFileBytes(LogFile, std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
}

int32_t FileChecksum(const std::string& FileName) {
    if (!FileExists(FileName)) return -1;
    std::vector<uint8_t> bytes = ReadFileBytes(FileName);
    size_t words = bytes.size() / 4 / 4; // records of 4 bytes, of which the first quarter
    TByteReader reader(bytes);
    uint32_t sum = 0;
    for (size_t i = 0; i < words; ++i)
        sum ^= reader.U32();
    return sum == 0xFFFFFFFFu ? 0 : int32_t(sum);
}

void ClearReceiveQueue() {
    ReceiveQueue.clear();
    QueueNotEmpty = false;
}
