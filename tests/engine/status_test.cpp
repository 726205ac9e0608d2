/*
 * Pins the numeric value of the engine's status codes. A table pairs enumerators with literal
 * numbers; a parameterised test compares them row by row, and a second test walks the same table
 * for duplicates and for the use of bit 15. Adding a row therefore puts the new code through both
 * tests, and a new code with bit 15 set also needs a place in the second test's list of answers.
 */
#include "engine/status.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The name becomes part of the generated test name, so it must be unique in the table and hold
// nothing but letters, digits and underscores, as GoogleTest demands.
struct Row {
    const char* name;
    EngineStatus status;
    // Written as a literal rather than taken from the enumerator, so that renumbering the enum
    // makes the comparison fail.
    int32_t value;
};

// The numbers every caller compares against, as published.
const Row kRows[] = {
    {"Ok", kStatusOk, 0},
    {"NoMemory", kStatusNoMemory, 1},
    {"Unsupported", kStatusUnsupported, 2},
    {"Failed", kStatusFailed, -1},
    {"NoTerrain", kStatusNoTerrain, 257},
    {"DescriptorLoaded", kStatusDescriptorLoaded, 258},
    {"CannotOpen", kStatusCannotOpen, 259},
    {"DescriptorSyntax", kStatusDescriptorSyntax, 260},
    {"UnknownId", kStatusUnknownId, 261},
    {"ImageUnreadable", kStatusImageUnreadable, 262},
    {"HeightFileShort", kStatusHeightFileShort, 263},
    {"PaletteFailed", kStatusPaletteFailed, 265},
    {"PageOutsideGrid", kStatusPageOutsideGrid, 269},
    {"PagePresent", kStatusPagePresent, 270},
    {"GridEmpty", kStatusGridEmpty, 271},
    {"PageNotLoaded", kStatusPageNotLoaded, 272},
    {"SizeMismatch", kStatusSizeMismatch, 273},
    {"GridSize", kStatusGridSize, 274},
    {"InFrame", kStatusInFrame, 277},
    {"RenderCancelled", kStatusRenderCancelled, 278},
    {"NoPalette", kStatusNoPalette, 279},
    {"SurfaceFailed", kStatusSurfaceFailed, 512},
    {"RawHeaderShort", kStatusRawHeaderShort, 513},
    {"PlaneSkipFailed", kStatusPlaneSkipFailed, 516},
    {"TransformFixed", kStatusTransformFixed, 769},
    {"WrongNodeKind", kStatusWrongNodeKind, 771},
    {"PartIndex", kStatusPartIndex, 772},
    {"NoPartTable", kStatusNoPartTable, 773},
    {"NoFiniteResult", kStatusNoFiniteResult, 1025},
    {"KeyPresent", kStatusKeyPresent, 1281},
    {"KeyNotPresent", kStatusKeyNotPresent, 1282},
    {"ImageNotFound", kStatusImageNotFound, 1793},
    {"ImagePlaneShort", kStatusImagePlaneShort, 1794},
    {"NoContextSlot", kStatusNoContextSlot, 2048},
    {"MatricesPushed", kStatusMatricesPushed, 2049},
    {"NoInverse", kStatusNoInverse, 2050},
    {"NoDevice", kStatusNoDevice, 2051},
    {"NoDetailTables", kStatusNoDetailTables, 2052},
    {"NoRegulator", kStatusNoRegulator, 2053},
    {"NoHazeTable", kStatusNoHazeTable, 2054},
    {"NoBackground", kStatusNoBackground, 2055},
    {"NoWorkingDirectory", kStatusNoWorkingDirectory, 2305},
    {"DirectDrawFailed", kStatusDirectDrawFailed, 4097},
    {"NoWindow", kStatusNoWindow, 4098},
    {"FrontSurfaceFailed", kStatusFrontSurfaceFailed, 4099},
    {"BackBufferFailed", kStatusBackBufferFailed, 4100},
    {"SystemBackFailed", kStatusSystemBackFailed, 4101},
    {"SwapFailed", kStatusSwapFailed, 4103},
    {"LockFailed", kStatusLockFailed, 4104},
    {"WalkEnd", kStatusWalkEnd, 4353},
    {"Direct3DFailed", kStatusDirect3DFailed, 4609},
    {"ViewportFailed", kStatusViewportFailed, 4610},
    {"NoDirect3DDevice", kStatusNoDirect3DDevice, 4611},
    {"KeyAbsent", kStatusKeyAbsent, 34050},
    {"HitTerrain", kStatusHitTerrain, 34305},
    {"HitNode", kStatusHitNode, 34306},
};

class StatusValue : public testing::TestWithParam<Row> {};

TEST_P(StatusValue, HasItsPublishedNumber) { EXPECT_EQ(GetParam().status, GetParam().value); }

// Without the name generator GoogleTest would number the cases, and a failure would not say which
// status is wrong.
INSTANTIATE_TEST_SUITE_P(Table, StatusValue, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(Status, ValuesAreDistinctAndOnlyAnswersCarryBit15) {
    std::set<int32_t> seen;
    for (const Row& row : kRows) {
        // insert reports false in its second member when the value is already in the set, so a
        // number used twice fails at its later row.
        EXPECT_TRUE(seen.insert(row.status).second) << row.name;
        // The test for a positive value comes first because -1 has its upper bits set and would
        // otherwise count as an answer. For example 34050 is 0x8502 and has bit 15, while 1282 is
        // 0x0502 and does not.
        const bool answer = row.status > 0 && (row.status & 0x8000);
        const bool isAnswer = row.status == kStatusKeyAbsent || row.status == kStatusHitTerrain ||
                              row.status == kStatusHitNode;
        EXPECT_EQ(answer, isAnswer) << row.name;
    }
    // Removal and lookup of a missing key share area and code and differ
    // only in the answer bit.
    EXPECT_EQ(kStatusKeyAbsent, kStatusKeyNotPresent | 0x8000);
}

}  // namespace
