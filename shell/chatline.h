// The chat line and radio menu of a flight: the openers behind the chat
// keys (Com1Send, Com2Send, SendGuardMessage and SetChatMode, declared with
// the other key actions) and the parts of the typed line's commands. The
// menu itself is the simulator's (SetChatMenu, HandleChar).
#pragma once

#include <optional>
#include <string>

// Chat channels besides a positive COM1 frequency.
constexpr float kChannelGuard = -1.0f;
constexpr float kChannelCom2 = -2.0f;
constexpr float kChannelNetwork = -3.0f;

// Whether a radio with this damage (percent) refuses to open: always from
// 100; from 1 to 99 unless a draw of 0-99 exceeds the damage; never for the
// guard channel below 100. Draws from platform::Random only when it must.
bool RadioRefuses(int damage, bool guard);

// The typed-line cheats and debug commands work only while the debug
// switch VEXCHEATS is set, and never in a network game (where only the
// game-end commands CTFW, CTFL and COOP run).
bool ChatCommandsAllowed(bool networkGame);

// The cheat word: VEXCHEATWORD when it holds five letters (a WARNING
// otherwise), else kDefaultCheatWord.
constexpr const char* kDefaultCheatWord = "VEXQA";
std::string CheatWord();
// The forced mission result (0, 1 or 2) of a cheat line: the cheat word, a
// blank and a code, letters in any case; the third code counts by its first
// three letters. Nothing for any other line.
std::optional<int> CheatResult(const char* line, const std::string& word);

// A warp command's values: every X, Y or Z (either case) takes the number
// after it; a D (either case) anywhere selects delta mode.
struct WarpValues {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool delta = false;
};
WarpValues ParseWarp(const char* arguments);
// Where a warp from start (metres, world axes) ends: start plus the values
// in delta mode, else each non-zero value replaces its component.
void ApplyWarp(const WarpValues& values, float start[3]);

// The two numbers of a "PV" line after its command word; nothing when the
// first is missing or not a number (a missing second reads 0).
struct CannedVoice {
    int voice = 0;
    int second = 0;
};
std::optional<CannedVoice> ParseCannedVoice(const char* line);
