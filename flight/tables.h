// Aircraft data the flight models read, exported as plain float arrays.
//
// A one-dimensional table of n entries holds n breakpoints and then n
// values. Breakpoints of coefficient tables are angles in degrees from -180
// to 180 (angle of attack, or sideslip for the tables named _beta), those of
// the _mach tables Mach numbers; the K tables hold multiplying factors.
// Two-dimensional tables come as a row index, a column index and the values
// row by row. Tables of effects our models leave out are neutral: 0 for a
// coefficient, 1 for a factor.
#pragma once

// The aircraft itself: DAT[DatWingArea] and so on.
enum DatIndex {
    DatWingArea,       // square feet
    DatWingSpan,       // feet
    DatChord,          // mean aerodynamic chord, feet
    DatEmptyWeight,    // pounds, crew and gun ammunition included
    DatInternalFuel,   // pounds
    DatEngineCount,
    DatIdleThrust,     // fraction of military thrust
    DatGearTime,       // seconds for a full gear travel
    DatFlapRate,       // flap travel per second
    DatFlapLimit,      // highest speed for the flaps, feet per second
    DatGearLimit,      // highest speed for lowering the gear, feet per second
    DatCatapultStroke, // feet
    DatCatapultAccel,  // feet per second squared
    DatWireRunout,     // feet
    DatRollingFriction,
    DatBrakeFriction,
    DatRotateSpeed,     // feet per second
    DatTailStrikePitch, // degrees
    DatCount = 250
};
extern const float DAT[DatCount];

extern const float CL_Base[2 * 23];
extern const float KCL_mach[2 * 7];
extern const float CLdTEF[2 * 6];  // lift of full trailing-edge flaps
extern const float CM_Base_Mach[4];
extern const float CM_Base_AOA[23];
extern const float CM_Base[4 * 23];
extern const float CD_Base[2 * 13];
extern const float KCD_mach[2 * 9];
extern const float CDdTEF[2 * 2];  // drag of full flaps
extern const float CDdg[2 * 2];    // drag of the lowered gear
extern const float thrustStatic[2 * 8];  // military thrust of one engine, pounds, by altitude
extern const float thrustAB[2 * 8];      // full afterburner thrust of one engine, pounds, by altitude
// Ram factor: two rows (military power, full afterburner) by the Mach
// numbers of machRange.
extern const float thrustSlope[2 * 5];
extern const float machRange[5];
extern const float altitudeRange[8];
extern const float thrustFn[2 * 2];
extern const float airFlowReq[2 * 2];
// Specific fuel consumption (pounds per pound of thrust and hour) by Mach
// row and altitude column: afterburner, full military power and the partial
// power bands by thrust.
extern const float machIndexAb[2];
extern const float altIndexAb[2];
extern const float tsfcAb[2 * 2];
extern const float machIndexFMP[2];
extern const float altIndexFMP[2];
extern const float tsfcFMP[2 * 2];
extern const float Weight_Bal[2 * 2];

// Neutral tables of effects our models leave out.
#define FLIGHT_ANGLE_COEFFICIENTS(X)                                                                                 \
    X(CLq) X(CLad) X(CLde) X(CLdLEF) X(CLda) X(CLdg) X(CMq) X(CMad) X(CMdr) X(CMdg) X(CDde) X(CDdLEF) X(CYbeta) \
        X(CYdr) X(CYda_L) X(CYddht) X(CNbeta) X(CNda) X(CNddht) X(CNr) X(Clbeta) X(Cldr) X(Clda_L) X(Clddht)    \
            X(Clr) X(Clp)
#define FLIGHT_ANGLE_FACTORS(X)                                                                                     \
    X(KCD_beta) X(KCYbeta_beta) X(KCYdr_beta) X(KCYda_beta) X(KCYddht_beta) X(KCYdLEF_beta) X(KCYdTEF_beta)        \
        X(KCNbeta_beta) X(KCNdr_beta) X(KCNda_beta) X(KCNddht_beta) X(KCNdLEF_beta) X(KCNdTEF_beta)                \
            X(KClbeta_beta) X(KCldr_beta) X(KClda_beta) X(KClddht_beta) X(KCldLEF_beta) X(KCldTEF_beta)
#define FLIGHT_MACH_FACTORS(X)                                                                                      \
    X(KCLq_mach) X(KCLad_mach) X(KCLde_mach) X(KCLda_mach) X(KCMq_mach) X(KCMad_mach) X(KCMdr_mach) X(KCDde_mach) \
        X(KCYdr_mach) X(KCNbeta_mach) X(KCNdr_mach) X(KCNr_mach) X(KCldr_mach) X(KClda_mach) X(BClr_mach)
// Rotary coefficients by wing-tip speed ratio (wb/2V) and angle of attack.
#define FLIGHT_ROTARY(X) X(CNrot) X(Clrot)
// Partial-power fuel consumption by Mach and thrust.
#define FLIGHT_PARTIAL_POWER(X) X(SeaLevel) X(FifteenK) X(ThirtyK) X(FortyK) X(FiftyK)

#define FLIGHT_DECLARE_1D(name) extern const float name[2 * 2];
FLIGHT_ANGLE_COEFFICIENTS(FLIGHT_DECLARE_1D)
FLIGHT_ANGLE_FACTORS(FLIGHT_DECLARE_1D)
FLIGHT_MACH_FACTORS(FLIGHT_DECLARE_1D)
#undef FLIGHT_DECLARE_1D
#define FLIGHT_DECLARE_ROTARY(name) \
    extern const float name##_wbo2v[2];  \
    extern const float name##_alpha[2];  \
    extern const float name[2 * 2];
FLIGHT_ROTARY(FLIGHT_DECLARE_ROTARY)
#undef FLIGHT_DECLARE_ROTARY
#define FLIGHT_DECLARE_PARTIAL(band)                  \
    extern const float machIndexPartialMP##band[2];   \
    extern const float thrustIndexPartialMP##band[2]; \
    extern const float tsfcPartialMP##band[2 * 2];
FLIGHT_PARTIAL_POWER(FLIGHT_DECLARE_PARTIAL)
#undef FLIGHT_DECLARE_PARTIAL

// Linear interpolation in a one-dimensional table, held at the end values
// outside its breakpoints.
float TableLookup(const float* table, int entries, float x);
template <int N>
float TableLookup(const float (&table)[N], float x) {
    static_assert(N % 2 == 0, "breakpoints and values come in pairs");
    return TableLookup(table, N / 2, x);
}
// Bilinear interpolation in a table of rows x columns values.
float TableLookup2D(const float* rowIndex, int rows, const float* columnIndex, int columns, const float* values,
                    float row, float column);
