// The sounds of a battle's opening: the briefing (its [DESC] lines spoken by espeak-ng over
// a quiet bed of drone and slow drum, played while the battle loads) and the intro slide's
// music sting (horns over kettle drums). Mono 16-bit at BattleSoundRate, the rate of the
// game's other slides.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int BattleSoundRate = 22050;

// The briefing of the lines (code page 1250, as the battle text holds them). Raises
// std::runtime_error when espeak-ng cannot speak them.
std::vector<int16_t> BriefingWave(const std::vector<std::string>& lines);

// A short fanfare for the intro slide named `name`; its motif and key follow from the name,
// so each battle has its own.
std::vector<int16_t> IntroSting(const std::string& name);

// The closing slide's music: a victory peal (won) or a slow lament (lost).
std::vector<int16_t> ClosingSting(const std::string& name, bool won);

// The campaign's slides: the music (the road's fanfare for the campaign text, the peal of
// a won campaign, the lament of a lost one, an unresolved call of two horns for a tie)
// with the slide's lines spoken over it by the briefing's reader. Raises
// std::runtime_error when espeak-ng cannot speak them.
enum class TCampaignSound { Road, Won, Lost, Tie };
std::vector<int16_t> CampaignWave(const std::string& name, TCampaignSound kind,
                                  const std::vector<std::string>& lines);
