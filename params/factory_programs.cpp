// The 32 factory registrations, written as steps in three tables and a list
// of the steps all programs share; the stored values, step / max, are worked
// out from them.
#include "params/factory_programs.h"

#include <cstdint>

namespace params {
namespace {

// Row p of each per-program table below belongs to program p, so reordering programs means moving
// the rows of all three together. A row too many fails to compile, but a missing last row is
// filled with zeros without a message and leaves a null name in kRegistrations.
constexpr int kNumPrograms = param::kPrograms;
constexpr int kNumParameters = param::kCount;

// Drawbar steps in footage order S1 S3 H1 H2 H3 H4 H5 H6 H8 (thirds of a
// position, 0..24) and the wheel set.
struct Registration {
    // Not unique: programs 15, 30 and 31 share one name, so only the index identifies a program.
    // Trailing spaces belong to the name and are copied with it.
    const char* name;
    // Entry j goes to parameter kUpperDrawbars + j, so the order here must match the parameter
    // order.
    std::uint8_t upper[param::kManualDrawbarCount];
    std::uint8_t lower[param::kManualDrawbarCount];
    std::uint8_t pedal[param::kPedalDrawbarCount];
    // Step of kWhlMode, taken over as it stands; the rows use 0, 1, 2 and 4.
    std::uint8_t wheelSet;
};

// clang-format off
constexpr Registration kRegistrations[kNumPrograms] = {
    // name          upper                          lower                          pedal           wheel set
    {"Falcon  ",     {24,24,24, 0, 0, 0, 0, 1, 2}, {24,12,24, 0, 0, 0, 0, 0, 0}, {18,15,24, 6, 3, 0}, 0},
    {"Marlin  ",     {24,24,24, 3, 3, 0, 0, 0, 0}, {24,12,24, 0, 0, 0, 0, 0, 0}, {18,15,24, 6, 3, 0}, 0},
    {"Tansy   ",     {24,24,24,12, 0, 0, 0, 2, 2}, {24,12,24, 0, 0, 0, 0, 0, 0}, {18,15,24, 6, 3, 0}, 0},
    {"Pelican ",     {24, 0, 0, 0, 0,24,24,24,24}, {24,12,24, 0, 0, 0, 0, 0, 0}, {18,15,24, 6, 3, 0}, 0},
    {"BigBite ",     {24,21,18,15, 0, 0, 0, 0, 0}, {24, 0,24, 0, 0, 0, 0, 0,24}, {18,15,24, 6, 3, 0}, 0},
    {"Rumble  ",     {12,15,24, 9, 0, 0, 0, 0, 0}, {24,12,24, 0, 0, 0, 0, 0, 0}, {18,15,24, 6, 3, 0}, 0},
    {"Heronsby",     {24,12,24,24,12,24,12,12,24}, {24, 0,24, 0, 0, 0, 0, 0,24}, {18,15,24, 6, 3, 0}, 0},
    {"Crux    ",     {18,24,24,18, 0, 0, 0, 0, 0}, {24, 0,24, 0, 0, 0, 0, 0,24}, {18,15,24, 6, 3, 0}, 0},
    {"Blues   ",     {24,24,15, 9, 6,12,15,24,24}, {24, 0,24, 0, 0, 0, 0, 0,24}, {18,15,24, 6, 3, 0}, 0},
    {"Silk    ",     {24, 0,24, 0, 0, 0, 0, 0,24}, {24,12,24, 0, 0, 0, 0, 0, 0}, {18,15,24, 6, 3, 0}, 0},
    {"Fatt    ",     {24,24,24, 0, 0, 0,24,24,24}, {24,12,24, 0, 0, 0, 0, 0, 0}, {18,15,24, 6, 3, 0}, 0},
    {"Gospel  ",     {24,24,24, 0, 0, 0, 0, 0,24}, {24,12,24, 0, 0, 0, 0, 0, 0}, {18,15,24, 6, 3, 0}, 0},
    {"FullStop",     {15,12,21,24,21,24,21,18,18}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {18,15,24, 6, 3, 0}, 4},
    {"Theater ",     {18, 0,24, 0,24,24, 0, 0, 0}, {24, 0,24, 0, 0, 0, 0, 0,24}, {18,15,24, 6, 3, 0}, 4},
    {"SoapOp  ",     {21, 0,12, 0, 0,24, 0,24,12}, {24, 0,24, 0, 0, 0, 0, 0,24}, {18,15,24, 6, 3, 0}, 4},
    {"ScratchPad",   {24,24,24, 0, 0, 0, 0, 0, 0}, {24,12,24, 0, 0, 0, 0, 0, 0}, {18,15,24, 6, 3, 0}, 4},
    {"SwSoftSolo",   { 0, 0,15,15,12,12, 9, 6, 6}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {21,24,21,24,15,12}, 4},
    {"SwSoftAcc",    { 0, 0, 6, 6, 6, 3, 3, 3, 3}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {21,24,21,24,15,12}, 4},
    {"SwMediSolo",   { 0, 0,21,24, 9,15, 6, 3, 0}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {21,24,21,24,15,12}, 4},
    {"SwOrchSolo",   { 0, 0, 6,12,18,15,12, 9, 6}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {21,24,21,24,15,12}, 4},
    {"SwFanfare",    { 0, 9,21,24,24,24,21,21,21}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {21,24,21,24,15,12}, 4},
    {"SwBrassSolo",  { 0, 0,18,21,24,21,18,18,15}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {21,24,21,24,15,12}, 4},
    {"SwFullSwell",  { 9, 6,12,24,15,24,12,18,15}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {21,24,21,24,15,12}, 4},
    {"GrSoftSolo",   { 0, 0,18, 3, 9, 6, 3, 0, 0}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {21,24,21,24,15,12}, 4},
    {"GrSoftAcc",    { 0, 0, 9,12, 9, 6, 3, 0, 0}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {21,24,21,24,15,12}, 4},
    {"GrMedSolo",    { 0, 0,18,18, 9, 9, 3, 9, 3}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {21,24,21,24,15,12}, 4},
    {"GrPrncpls",    {18,12,12,21,21,24, 6,18,18}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {21,24,21,24,15,12}, 4},
    {"GrGreatTrump", { 0, 0,24,24,21,21,18,18,15}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {21,24,21,24,15,12}, 4},
    {"GrFullGreat",  { 9, 6,21,24,15,24, 9,24,24}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {21,24,21,24,15,12}, 4},
    {"GrReedChrs",   { 6, 6,18,21,15,18,12,15,15}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {21,24,21,24,15,12}, 4},
    {"ScratchPad",   {24,24,24, 0, 0, 0, 0, 0, 0}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {18,15,24, 6, 3, 0}, 1},
    {"ScratchPad",   {24,24,24, 0, 0, 0, 0, 0, 0}, { 0, 0, 9,12, 9, 6, 3, 0, 0}, {18,15,24, 6, 3, 0}, 2},
};

// Upper percussion and click, then modulation.
using namespace param;
// Names the parameter of each column of kUpperSteps. The two must keep the same order: the check
// further down counts only how often a parameter occurs, so two swapped entries would compile and
// exchange their values in every program.
constexpr int kUpperColumns[] = {kUPrcEnb,  kUPrcMode, kUPrcHrm1, kUPrcLvl1, kUPrcDcy1, kUPrcHrm2, kUPrcLvl2, kUPrcDcy2,
                                 kUClckEnb, kUClckLvl, kVibMode,  kVibMix,   kVibSpeed, kVibDepth, kVibDelay};
// Row 4 read through kUpperColumns: column 3 sets kUPrcLvl1 to 56, column 9 sets kUClckLvl to 31
// and column 14 sets kVibDelay to 53. The width follows the column list, so a parameter added
// there needs a value in each row; a short row ends in zeros. A 0 is stored like any other step
// and does not mean "leave unchanged".
constexpr std::uint8_t kUpperSteps[kNumPrograms][std::size(kUpperColumns)] = {
    // Enb Mode Hrm1 Lvl1 Dcy1 Hrm2 Lvl2 Dcy2 ClckEnb ClckLvl | VibMode Mix Speed Depth Delay
    { 1, 3, 4,44,31, 0, 0, 0, 1,12, 2,31,59,35,22},  // 0
    { 1, 0, 3,44,31, 0, 0, 0, 1,12, 2,31,59,40,53},  // 1
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2,31,59,35,22},  // 2
    { 1, 0, 4,31,31, 0, 0, 0, 1,12, 2,31,59,35,22},  // 3
    { 1, 0, 3,56,18, 4,56, 6, 1,31, 2,31,59,40,53},  // 4
    { 1, 0, 0,50,25, 4,50, 6, 1,31, 2,31,59,40,53},  // 5
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2,31,59,35,22},  // 6
    { 1, 0, 4,44,31, 0, 0, 0, 0, 0, 2,31,59,35,12},  // 7
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2,31,59,40,53},  // 8
    { 0, 0, 0, 0, 0, 0, 0, 0, 1, 6, 2,31,59,40,53},  // 9
    { 0, 0, 0, 0, 0, 0, 0, 0, 1,12, 2,31,59,35,22},  // 10
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2,31,59,35,22},  // 11
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 12
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2,31,59,35,22},  // 13
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,44,59,45,47},  // 14
    { 1, 3, 4,44,25, 0, 0, 0, 1,12, 2,31,59,35,22},  // 15
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 16
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 17
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 18
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 19
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 20
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 21
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 22
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 23
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 24
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 25
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 26
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 27
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 28
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,31, 0,57,62},  // 29
    { 1, 3, 4,44,25, 0, 0, 0, 1,12, 2,31,59,35,22},  // 30
    { 1, 3, 4,44,25, 0, 0, 0, 1,12, 2,31,59,35,22},  // 31
};

// Pedal percussion and the pedal attack.
constexpr int kPedalColumns[] = {kPPrcEnb,           kPAtkRel,           percussionHarmonic(4), percussionLevel(4),
                                 percussionDecay(4), percussionHarmonic(5), percussionLevel(5), percussionDecay(5),
                                 percussionHarmonic(6), percussionLevel(6), percussionDecay(6), percussionHarmonic(7),
                                 percussionLevel(7), percussionDecay(7)};
// After two leading columns come four groups of harmonic, level and decay; the group with argument
// g, 4 to 7, starts at column 2 + 3 * (g - 4). In row 0, g = 6 starts at column 8 and gives steps
// 2, 40 and 6. Only two patterns occur: rows 16 to 29 have kPPrcEnb at 0 and kPAtkRel at 47, the
// others share one set with 1 and 37.
constexpr std::uint8_t kPedalSteps[kNumPrograms][std::size(kPedalColumns)] = {
    // Enb AtkRel Hrm1 Lvl1 Dcy1 Hrm2 Lvl2 Dcy2 Hrm3 Lvl3 Dcy3 Hrm4 Lvl4 Dcy4
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 0
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 1
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 2
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 3
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 4
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 5
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 6
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 7
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 8
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 9
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 10
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 11
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 12
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 13
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 14
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 15
    { 0,47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 16
    { 0,47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 17
    { 0,47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 18
    { 0,47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 19
    { 0,47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 20
    { 0,47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 21
    { 0,47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 22
    { 0,47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 23
    { 0,47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 24
    { 0,47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 25
    { 0,47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 26
    { 0,47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 27
    { 0,47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 28
    { 0,47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 29
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 30
    { 1,37, 0,41,32, 1,24,22, 2,40, 6, 3,26, 5},  // 31
};
// clang-format on

struct SharedStep {
    int index;
    // Raw step as in the tables, not yet divided by the parameter's maximum.
    std::uint8_t step;
};

// The order does not matter, as each index occurs once. To let programs differ in one of these,
// move it from this list to a column list and add its values to that table; leaving it in both
// places fails the single-source check.
constexpr SharedStep kSharedSteps[] = {
    // Velocity switches of the three divisions.
    {kUVelEnb, 0},
    {kLVelEnb, 0},
    {kPVelEnb, 0},
    // Lower percussion and click.
    {kLPrcEnb, 0},
    {kLPrcMode, 0},
    {kLPrcHrm1, 0},
    {kLPrcLvl1, 0},
    {kLPrcDcy1, 0},
    {kLPrcHrm2, 0},
    {kLPrcLvl2, 0},
    {kLPrcDcy2, 0},
    {kLClckEnb, 0},
    {kLClckLvl, 0},
    {kMnAtkRel, 37},
    {kClickFrq, 18},
    {kClickAux, 34},
    {kXOvrEnb, 0},
    {kXOvrFreq, 31},
    {kDBHFTrm, 31},
    {kTune, 31},
};

using ProgramSteps = std::array<std::uint8_t, kNumParameters>;

// Merges the tables into one full row of steps per program while compiling. An index outside the
// row is then a compile error instead of a stray write, because constant evaluation rejects it.
// For program 4 the result holds 21 at kUpperDrawbars + 1, 56 at kUPrcLvl1 and 31 at kTune.
constexpr std::array<ProgramSteps, kNumPrograms> kFactorySteps = [] {
    // Zeroed first, so a step that no table wrote would read as 0 and go unnoticed but for the
    // check below.
    std::array<ProgramSteps, kNumPrograms> all{};
    for (int p = 0; p < kNumPrograms; ++p) {
        const Registration& r = kRegistrations[p];
        ProgramSteps& steps = all[p];
        for (int j = 0; j < kManualDrawbarCount; ++j) {
            steps[kUpperDrawbars + j] = r.upper[j];
            steps[kLowerDrawbars + j] = r.lower[j];
        }
        for (int j = 0; j < kPedalDrawbarCount; ++j) steps[kPedalDrawbars + j] = r.pedal[j];
        steps[kWhlMode] = r.wheelSet;
        for (std::size_t c = 0; c < std::size(kUpperColumns); ++c)
            steps[kUpperColumns[c]] = kUpperSteps[p][c];
        for (std::size_t c = 0; c < std::size(kPedalColumns); ++c)
            steps[kPedalColumns[c]] = kPedalSteps[p][c];
        // Written last, so a shared step would win over one from a table; the single-source check
        // rules out such a clash.
        for (const SharedStep& s : kSharedSteps) steps[s.index] = s.step;
    }
    return all;
}();

// Every parameter takes its step from exactly one of the tables above.
constexpr bool everyParameterHasOneSource() {
    // Counts the writes that the builder of kFactorySteps makes, so the loops here must mirror the
    // ones there. A source added there but not here fails the check if its parameters are new, and
    // hides the duplicate if they already have a source.
    int sources[kNumParameters] = {};
    for (int j = 0; j < kManualDrawbarCount; ++j) ++sources[kUpperDrawbars + j], ++sources[kLowerDrawbars + j];
    for (int j = 0; j < kPedalDrawbarCount; ++j) ++sources[kPedalDrawbars + j];
    ++sources[kWhlMode];
    for (int index : kUpperColumns) ++sources[index];
    for (int index : kPedalColumns) ++sources[index];
    for (const SharedStep& s : kSharedSteps) ++sources[s.index];
    // 0 means a parameter that no table mentions, as when param::kCount grows; 2 means that two
    // tables write it and the later one wins.
    for (int count : sources)
        if (count != 1) return false;
    return true;
}
static_assert(everyParameterHasOneSource());

// Lwr H6 and PPrcHrm1 come from the tables, and are 0 in every program.
constexpr bool lowerH6AndFirstPedalHarmonicAreZero() {
    // Offset 7 is H6 in the footage order, counted from S1 at 0.
    for (const ProgramSteps& steps : kFactorySteps)
        if (steps[kLowerDrawbars + 7] != 0 || steps[kPPrcHrm1] != 0) return false;
    return true;
}
// A nonzero step for either one in any row stops the build, so this check has to change along with
// the tables if one is ever wanted.
static_assert(lowerH6AndFirstPedalHarmonicAreZero());

}  // namespace

// Turns the steps into the stored form, one record per program. It is const and not constexpr, so
// nothing here obliges the compiler to fill it before start-up, and static initialisers in other
// sources should not rely on its contents.
const std::array<ProgramRecord, param::kPrograms> kFactoryPrograms = [] {
    std::array<ProgramRecord, param::kPrograms> records{};
    for (int p = 0; p < kNumPrograms; ++p) {
        // Each step is scaled by its own parameter's maximum: a drawbar's 12 of 24 is stored as
        // 0.5.
        for (int index = 0; index < kNumParameters; ++index)
            records[p].values[index] = valueOf(index, kFactorySteps[p][index]);
        const char* name = kRegistrations[p].name;
        // Copies at most kProgramNameSize - 1 characters; the records start zeroed, so the
        // terminating zero is already there. A longer name is cut without a message: the longest
        // one now, "GrGreatTrump", needs a size of at least 13.
        for (int c = 0; c + 1 < kProgramNameSize && name[c] != 0; ++c) records[p].name[c] = name[c];
    }
    return records;
}();

}  // namespace params
