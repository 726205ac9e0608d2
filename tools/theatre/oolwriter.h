// Writes the theatre file's world-object records: passive (or composite)
// objects and clusters of them, in the scopes the program reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Fieldbook;

namespace oolwriter {

struct Object {
    uint16_t type = 0;
    std::array<float, 3> position{};  // metres
    float heading = 0.0f;
    int32_t uniqueId = 0;
    // 13 default, 14 network, 15 AI, 16 player control; 0 writes none.
    int controlTag = 0;
    bool redTeam = false, blueTeam = false, neutral = false;
    // A composite object's points, whole metres.
    bool composite = false;
    std::vector<std::array<int32_t, 3>> points;
};

struct Cluster {
    std::vector<Object> members;
    int side = -1;  // -1 writes none
    bool regenerate = false;
    bool hasPlayer = false;
    std::string name;  // "" writes none
    int32_t nameId = -1;  // -1 writes none
    uint16_t node = 0;
};

// The object's record in its own scope (no class-type byte).
void WriteObject(Fieldbook& file, const Object& object);
// The class-type byte (2 passive, 4 composite), then the record.
void WriteObjectByType(Fieldbook& file, const Object& object);
void WriteCluster(Fieldbook& file, const Cluster& cluster);
// The static group the program makes of the cluster, by its class type (a
// single-object group for one member, else a named group at its node), as
// the theatre's saved state and the tests hold it.
void WriteStaticGroupByType(Fieldbook& file, const Cluster& cluster);

}  // namespace oolwriter
