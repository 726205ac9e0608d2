#include "uidata/uidata.h"

#include <new>

const char* const kUINotAvailable = "NOT AVAILABLE";

template <class T>
T* UISingleton<T>::s_instance = nullptr;

template <class T>
void UISingleton<T>::Create() {
    s_instance = new (std::nothrow) T;
}

template <class T>
void UISingleton<T>::Destroy() {
    if (s_instance) s_instance->ResetMission();
    delete s_instance;
    s_instance = nullptr;
}

template class UISingleton<UICommonData>;
template class UISingleton<UICampaignBriefingData>;
template class UISingleton<UIBriefingData>;
template class UISingleton<UIDebriefingData>;
template class UISingleton<UIMissionPlanningData>;

void UICommonData::ResetMission() { playerMissionIndex_ = 0; }

void UIDebriefingData::ResetMission() {
    effectiveness_ = 0;
    shotDown_ = false;
}
