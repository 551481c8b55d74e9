// Field splitting through the engine's tokenizer, so that mkdata sees the fields the game
// will see; the numbers are checked strictly, since the game would read a typing error as 0.
#include "battles/BattleControl.h"

#include "data/UnitUtils.h"

#include <stdexcept>

namespace {

constexpr int ControlFieldCounts[6] = {3, 13, 3, 2, 10, 10};
// Which fields are integers (line 2) and which reals (lines 1, 4, 5, 6; line 1 mixes them).
bool IsInteger(int line, int field) {
    return line == 1 || (line == 0 && field > 0);
}

// Strictly: the game reads a field that does not convert as 0.
bool IsNumber(const std::string& text, bool integer) {
    int32_t i = 0;
    float r = 0;
    return integer ? TryFieldInt(text, i) : TryFieldFloat(text, r);
}

} // namespace

int TBattleControl::NextBattleWin() const {
    return FieldInt(Lines[1][11]);
}
int TBattleControl::NextBattleLoss() const {
    return FieldInt(Lines[1][12]);
}

TBattleControl ReadBattleControl(const std::vector<std::string>& lines, const std::string& file) {
    size_t i = 0;
    for (; i < lines.size(); ++i)
        if (UpperText(TrimLine(lines[i])) == "[CONTROL]") break;
    if (i == lines.size()) throw std::runtime_error(file + ": no [CONTROL] section");
    auto where = [&](size_t at) { return file + ":" + std::to_string(at + 1) + ": "; };
    // Line 1 is the first line that is not empty or a comment.
    for (++i; i < lines.size(); ++i) {
        std::string t = TrimLine(lines[i]);
        if (!t.empty() && t[0] != '!') break;
    }
    TBattleControl control;
    for (int n = 0; n < 6; ++n, ++i) {
        if (i >= lines.size())
            throw std::runtime_error(file + ": the [CONTROL] section ends after " +
                                     std::to_string(n) + " of its six lines");
        std::string t = TrimLine(lines[i]);
        if (UpperText(t) == "[END]")
            throw std::runtime_error(where(i) + "[END] after " + std::to_string(n) +
                                     " of the six lines of [CONTROL]");
        if (t.empty() || t[0] == '!' || t[0] == '[')
            throw std::runtime_error(
                where(i) + "line " + std::to_string(n + 1) +
                " of [CONTROL] is missing: the game takes the six lines as they "
                "come, so no comment, empty line or section may stand between them");
        std::vector<std::string> fields = SplitFields(t);
        if (int(fields.size()) != ControlFieldCounts[n])
            throw std::runtime_error(where(i) + "line " + std::to_string(n + 1) +
                                     " of [CONTROL] has " + std::to_string(fields.size()) +
                                     " fields, not " + std::to_string(ControlFieldCounts[n]));
        for (size_t f = 0; f < fields.size(); ++f) {
            if (n == 2) {
                if (fields[f].empty())
                    throw std::runtime_error(where(i) + "cut-scene " + std::to_string(f + 1) +
                                             " has no name");
            } else if (!IsNumber(fields[f], IsInteger(n, int(f)))) {
                throw std::runtime_error(where(i) + "field " + std::to_string(f + 1) + " of line " +
                                         std::to_string(n + 1) + " of [CONTROL] (\"" + fields[f] +
                                         "\") is not " +
                                         (IsInteger(n, int(f)) ? "an integer" : "a number"));
            }
        }
        control.Lines.push_back(std::move(fields));
    }
    return control;
}

std::vector<std::string> ReadBattleDescription(const std::vector<std::string>& lines) {
    std::vector<std::string> description;
    bool inside = false;
    for (const std::string& raw : lines) {
        std::string t = TrimLine(raw);
        if (!t.empty() && t[0] == '[') {
            if (inside) break;
            inside = UpperText(t) == "[DESC]";
            continue;
        }
        if (inside && (t.empty() || t[0] != '!')) description.push_back(t);
    }
    // Empty lines at the end are the gap before the next section, not the briefing's.
    while (!description.empty() && description.back().empty())
        description.pop_back();
    return description;
}
