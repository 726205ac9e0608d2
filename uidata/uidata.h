// brieflib: the five singletons that carry briefing, debriefing, campaign
// report, mission planning and common data between the campaign and the
// front end. They live from the library's load to its unload. First form:
// the life cycle, the mission reset and the values the program reads; the
// rest of their data comes with the campaign's user-interface data.
#pragma once

#include <cstdint>

// The shared "no text" value of every text field.
extern const char* const kUINotAvailable;

// The three program functions the library binds by name at load (null when
// the program does not export them).
using UIIsFunction = bool (*)(int objectType, uint32_t woFlagsMask);
using UIGetUTMFunction = void (*)(int x, int y, char* column, char* row, int* easting, int* northing);
using UIGetLatLongFunction = void (*)(int x, int y, float* latitude, float* longitude);
struct UIProgramFunctions {
    UIIsFunction is = nullptr;
    UIGetUTMFunction getUTMFromXY = nullptr;
    UIGetLatLongFunction getLatLongFromXY = nullptr;
};
const UIProgramFunctions& UIBoundProgramFunctions();

// One singleton class: Create and Destroy belong to the library's load and
// unload; Instance is null outside them.
template <class T>
class UISingleton {
public:
    static T* Instance() { return s_instance; }
    static void Create();
    static void Destroy();

private:
    static T* s_instance;
};

class UICommonData : public UISingleton<UICommonData> {
public:
    void ResetMission();
    int PlayerMissionIndex() const { return playerMissionIndex_; }
    void SetPlayerMissionIndex(int index) { playerMissionIndex_ = index & 0xFF; }

private:
    int playerMissionIndex_ = 0;
};

class UICampaignBriefingData : public UISingleton<UICampaignBriefingData> {
public:
    void ResetMission() {}
};

class UIBriefingData : public UISingleton<UIBriefingData> {
public:
    void ResetMission() {}
};

class UIDebriefingData : public UISingleton<UIDebriefingData> {
public:
    void ResetMission();
    int MissionEffectiveness() const { return effectiveness_; }  // percent
    void SetMissionEffectiveness(int percent) { effectiveness_ = percent; }
    int PlayerMissionResult() const { return -1; }  // -1: none yet
    bool PlayerWasShotDown() const { return shotDown_; }

private:
    int effectiveness_ = 0;
    bool shotDown_ = false;
};

class UIMissionPlanningData : public UISingleton<UIMissionPlanningData> {
public:
    void ResetMission() {}
};

extern template class UISingleton<UICommonData>;
extern template class UISingleton<UICampaignBriefingData>;
extern template class UISingleton<UIBriefingData>;
extern template class UISingleton<UIDebriefingData>;
extern template class UISingleton<UIMissionPlanningData>;
