/*
 * Collects the groups a flight's sensor finds in one scan: Configure sets the sensor up, then
 * Detect appends either the enemy groups or all groups to the caller's list.
 */
#include "control/fsensor.h"

void FlightSensorPass::Configure(WorldObject* lead, int kind, int sideFilter, int report) {
    FlightSensor::Configure(lead, kind, sideFilter, report);
    // The side filter picks the sensor's class: 1 marks sides, 2 sees all
    // aspects.
    sensor_.Configure(lead, kind, sideFilter, false, false, report != 0);
}

void FlightSensorPass::Detect(int selector, BlockList<WOGroup*>& out) {
    // Without an owner no scan is begun and out stays as it was.
    if (!sensor_.Owner()) return;
    int level = 0;
    if (selector == kEnemyGroups) {
        sensor_.BeginScan(sensor_.Range());
        while (WOGroup* group = sensor_.NextEnemyGroup(level)) out.Append(group);
    } else {
        sensor_.BeginScanAll(sensor_.Range());
        while (WOGroup* group = sensor_.NextGroup(level)) out.Append(group);
    }
    sensor_.EndScan();
}
