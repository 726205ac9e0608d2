// The debriefing's control ids, the inserts of its two texts (the campaign
// summary and the mission debriefing) and the small lookups the screen
// shares with its tests.
#pragma once

#include <string>
#include <vector>

#include "screens/inserts.h"

#include "platform/user.h"

class Panelwnd;
class TheatreDesc;

namespace page17 {

constexpr int kTheatrePicture = 27001, kSummaryButton = 27002, kDebriefingButton = 27003, kFlyAgainButton = 27004,
              kContinueButton = 27005, kBackButton = 27006;
constexpr int kSummaryEdge = 27007, kSummaryLeft = 27011, kSummaryRight = 27012;
constexpr int kDebriefingEdge = 27013, kDebriefingLeft = 27017, kDebriefingRight = 27018;
constexpr int kProgressPicture = 27019, kProgressList = 27020;
constexpr int kSummaryText = 10368, kDebriefingText = 10369, kDebriefingText2 = 10370;
constexpr int kTextBackgroundImage = 10243;
// The message when fly-again finds no take-off auto-save.
constexpr int kNoAutoSaveText = 27100;
constexpr int kSummaryInserts = 21, kDebriefingInserts = 75;

using screens::Inserts;
using screens::Literal;

Inserts SummaryInserts();
Inserts DebriefingInserts();
// The awards, promotions, losses and new pilots of the player's squadron
// (insert 70 of the debriefing).
std::string AwardsText();

// The string ids: the mission result's text (result 2 has 6329, the
// results' own text), the landing grade's, the campaign's end's (0: none),
// the first of a mission type's three texts (0: the type has none).
int ResultText(int result);
int LandingGradeText(int grade);
int CampaignOverText(int endState, int winningSide, bool stalemateIgnored);
int MissionTypeTexts(int type, bool escort);
// The sound of a mission result; 0 for none.
int ResultSound(int result);
// The string of progress line n (0-29).
int ProgressString(int line);

// The framework control with that id, the most recent one (an open
// dialog's before the screen's); null when none.
Panelwnd* ControlById(int id);
void SetImage(HWND window, int id, int image);
void SetText(int id, const char* text);

int DebriefingImage(const TheatreDesc* theatre);
int DebriefingImages(const TheatreDesc* theatre);

}  // namespace page17
