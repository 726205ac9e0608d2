// The theatre file's world-object records: single passive objects and
// clusters of them at a node. Each is read into a temporary record object
// and at once converted into a static ground group of campaign objects.
#pragma once

#include <cstdint>
#include <string>

#include "shell/blocklist.h"
#include "shell/woflags.h"
#include "shell/wopos.h"
#include "theatre/persist.h"

class StaticGroup;
class SingleStaticGroup;

class OOLWOInitData : public Persistent {
public:
    enum Control : int { kDefault = 0, kPlayer = 1, kAI = 2, kNetwork = 3 };

    void Save(Fieldbook& file) const override { (void)file; }
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 0; }
    static TagScope& Scope();

    static OOLWOInitData* Make(int classType);
    static OOLWOInitData* LoadByType(Fieldbook& file) { return Persistent::LoadByType<OOLWOInitData>(file); }

    uint16_t type = 0xFFFF;
    WOFlags classification;
    int32_t uniqueId = 0;
    int control = kDefault;
};

class OOLPlacedInitData : public OOLWOInitData {
public:
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 1; }
    static TagScope& Scope();

    WOPosition position;
};

class OOLPassiveInitData : public OOLPlacedInitData {
public:
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 2; }
    static TagScope& Scope();

    float heading = 0.0f;
};

class OOLCompositeInitData : public OOLPassiveInitData {
public:
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 4; }
    static TagScope& Scope();

    BlockList<WOPosition, 10> points;
};

class OOLWOGroup : public Persistent {
public:
    static constexpr uint8_t kSideBits = 7;
    static constexpr uint8_t kRegenerate = 8;
    static constexpr uint8_t kHasPlayer = 16;

    OOLWOGroup() = default;
    ~OOLWOGroup() override;
    OOLWOGroup(const OOLWOGroup&) = delete;
    OOLWOGroup& operator=(const OOLWOGroup&) = delete;

    void Save(Fieldbook& file) const override { (void)file; }
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 0; }
    static TagScope& Scope();

    static OOLWOGroup* Make(int classType);

    BlockList<OOLWOInitData*, 5> members;  // owned
    uint8_t flags = 0;
    bool hasName = false;
    std::string name;
};

class OOLCluster : public OOLWOGroup {
public:
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 4; }
    static TagScope& Scope();

    uint16_t nodeNumber = 0;
};

// The passive-object record at the file's position, as a new group (null
// when there is no record).
SingleStaticGroup* LoadPassiveObject(Fieldbook& file);
// The cluster record at the file's position, as a new static group (null
// when there is no record).
StaticGroup* LoadCluster(Fieldbook& file);
SingleStaticGroup* ConvertPassiveObject(const OOLWOInitData& record);
StaticGroup* ConvertCluster(const OOLCluster& record);
