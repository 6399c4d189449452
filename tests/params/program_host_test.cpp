// The program bank as a host sees it: factory names and registrations,
// switching, naming and copying.
#include <string>
#include <vector>

#include "tests/params/loaded_plugin.h"

namespace {

using Programs = LoadedPlugin;

// Shorter names are padded with blanks to eight characters, and the tests compare them blanks
// included. ScratchPad stands at 15, 30 and 31, so a name alone does not identify a program.
const char* const kFactoryNames[32] = {
    "Falcon  ",    "Marlin  ",    "Tansy   ",   "Pelican ",   "BigBite ",   "Rumble  ",   "Heronsby",
    "Crux    ",    "Blues   ",    "Silk    ",   "Fatt    ",   "Gospel  ",   "FullStop",   "Theater ",
    "SoapOp  ",    "ScratchPad",  "SwSoftSolo", "SwSoftAcc",  "SwMediSolo", "SwOrchSolo", "SwFanfare",
    "SwBrassSolo", "SwFullSwell", "GrSoftSolo", "GrSoftAcc",  "GrMedSolo",  "GrPrncpls",  "GrGreatTrump",
    "GrFullGreat", "GrReedChrs",  "ScratchPad", "ScratchPad",
};

// Reads the current program's values through the host's own calls, so two snapshots compare
// exactly, float for float. The last index is 73.
std::vector<float> allValues(Programs& test) {
    std::vector<float> values;
    for (VstInt32 index = 0; index < 74; ++index) values.push_back(test.get(index));
    return values;
}

TEST_F(Programs, FactoryNames) {
    for (VstInt32 p = 0; p < 32; ++p) {
        char name[64] = {};
        EXPECT_EQ(dispatch(effGetProgramNameIndexed, p, 0, name), 1) << p;
        EXPECT_STREQ(name, kFactoryNames[p]) << p;
    }
    // One below the bank, one just past its end and one far outside. The call must return 0 and
    // leave the caller's buffer as it was, which the preset text shows.
    for (VstInt32 bad : {-1, 32, 1000}) {
        char name[8] = "keep";
        EXPECT_EQ(dispatch(effGetProgramNameIndexed, bad, 0, name), 0) << bad;
        EXPECT_STREQ(name, "keep") << bad;
    }
}

// No program change is sent first, so what is read here was put in place while the plug-in was
// built.
TEST_F(Programs, ProgramZeroIsLoadedAtConstruction) {
    EXPECT_EQ(program(), 0);
    EXPECT_EQ(programName(), "Falcon  ");
    EXPECT_EQ(get(0), 1.0f);
    // Its upper drawbars 24 24 24 0 0 0 0 1 2.
    const float upper[9] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f / 24, 2.0f / 24};
    // The comparison is exact: a drawbar at 2 must read back as the very float that 2.0f / 24
    // gives, not as one close to it.
    for (VstInt32 index = 0; index < 9; ++index) EXPECT_EQ(get(index), upper[index]) << index;
    EXPECT_EQ(display(11), "STrgr ");
    EXPECT_EQ(display(40), "Phz12");
    EXPECT_EQ(display(72), "91 Grs ");
}

// A few steps from each of the factory tables and the shared line, as the
// display shows them after a switch.
TEST_F(Programs, SwitchingAppliesTheRegistration) {
    struct Case {
        VstInt32 program;
        VstInt32 index;
        const char* text;
    };
    // The numbers in the trailing comments are steps. A drawbar shows its step divided by 3: 24
    // gives 8.00, 12 gives 4.00 and 9 gives 3.00. Padding blanks are part of the expected text.
    const Case cases[] = {
        {12, 72, "Exp Eq "},   {30, 72, "6k Eq  "},  {31, 72, "10k Eq "},
        {1, 72, "91 Grs "},    {4, 28, "8.00   "},    // lower H8 24
        {12, 22, "3.00   "},                          // lower H1 9
        {16, 55, "4.00   "},                          // pedal H4 12
        {12, 40, "DlyLn"},     {12, 42, " 0.45  "},   // VibSpeed 0
        {14, 41, "70.0   "},                          // VibMix 44
        {4, 17, "  0.093  "},                         // UPrcDcy2 6
        {16, 58, " 20.32  "},                         // PAtkRel 47
        {16, 57, "Off "},      {0, 61, "  0.646  "},  // PPrcDcy1 32
        {20, 46, " 119.29  "},                        // ClickFrq 18, shared by all
        {20, 73, "  0     "},                         // Tune 31
        {20, 49, " 800.0  "},                         // XOvrFreq 31
        {20, 71, " 0.63  "},                          // DBHFTrm 31
    };
    // One plug-in runs through all cases, so each switch starts from the program of the case
    // before. If a switch fails the test stops, since the display would then belong to another
    // program.
    for (const Case& c : cases) {
        dispatch(effSetProgram, 0, c.program);
        ASSERT_EQ(program(), c.program);
        EXPECT_EQ(display(c.index), c.text) << "program " << c.program << " index " << c.index;
    }
}

TEST_F(Programs, AnEditStaysWithItsProgram) {
    set(3, 0.5f);  // Upr H2 of program 0 to step 12
    dispatch(effSetProgram, 0, 1);
    // This differs from the 0.5 just set, so an edit carried over into program 1 would show.
    EXPECT_EQ(get(3), 3.0f / 24);  // program 1's own
    dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(get(3), 0.5f);
    EXPECT_EQ(display(3), "4.00   ");
}

TEST_F(Programs, SwitchingToTheCurrentProgramKeepsItsValues) {
    set(41, 0.2f);
    // Taken after the edit, so the snapshot holds the value as the plug-in keeps it.
    const std::vector<float> before = allValues(*this);
    dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(allValues(*this), before);
}

// The copy goes from the current program to the one given, name and edited values together.
TEST_F(Programs, CopyProgram) {
    set(5, 1.0f);  // an edit of program 0 travels with the copy
    const std::vector<float> source = allValues(*this);
    // The target is passed as the index argument, while effSetProgram takes its program number as
    // the value.
    EXPECT_EQ(dispatch(effCopyProgram, 5), 1);
    dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(allValues(*this), source);
    EXPECT_EQ(programName(), "Falcon  ");
    // Program 0 itself is unchanged by the copy.
    dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(allValues(*this), source);

    for (VstInt32 bad : {-1, 32, 99}) EXPECT_EQ(dispatch(effCopyProgram, bad), 0) << bad;
    // Runs after the refused copies too, so it also shows that none of them renamed a program.
    // Only 5 may differ from the factory list.
    for (VstInt32 p = 0; p < 32; ++p) {
        char name[64] = {};
        dispatch(effGetProgramNameIndexed, p, 0, name);
        EXPECT_STREQ(name, p == 5 ? "Falcon  " : kFactoryNames[p]) << p;
    }
}

TEST_F(Programs, NamesAreCutTo23Characters) {
    struct Case {
        const char* given;
        const char* kept;
    };
    // The empty name is kept as it is, 23 characters fit whole, and the 35 of the last name are
    // cut to the first 23.
    const Case cases[] = {
        {"Warm", "Warm"},
        {"", ""},
        {"Exactly23CharactersLong", "Exactly23CharactersLong"},
        {"ThisNameIsFarLongerThanTheBankKeeps", "ThisNameIsFarLongerThan"},
    };
    for (const Case& c : cases) {
        dispatch(effSetProgramName, 0, 0, const_cast<char*>(c.given));
        // The size of 24 is 23 characters and the closing zero, so the longest kept name just
        // fits.
        const Text t = textOf(effGetProgramName, 0, 0, 24);
        EXPECT_EQ(t.text, c.kept);
        EXPECT_FALSE(t.overran);
        // The name by index must agree with the name of the current program, which is still 0
        // here.
        char indexed[64] = {};
        dispatch(effGetProgramNameIndexed, 0, 0, indexed);
        EXPECT_STREQ(indexed, c.kept);
    }
    // Only the current program was renamed.
    dispatch(effSetProgram, 0, 7);
    EXPECT_EQ(programName(), "Crux    ");
}

TEST_F(Programs, ProgramNumbersOutsideTheBankAreIgnored) {
    dispatch(effSetProgram, 0, 3);
    const std::vector<float> before = allValues(*this);
    // The test starts from program 3 so that a wrong switch shows: wrapped to 32 programs, 32 and
    // 1 << 20 would become 0, and -1 would become 31.
    for (VstIntPtr bad : {VstIntPtr{-1}, VstIntPtr{32}, VstIntPtr{1} << 20}) {
        dispatch(effSetProgram, 0, bad);
        EXPECT_EQ(program(), 3) << bad;
        EXPECT_EQ(allValues(*this), before) << bad;
    }
}

}  // namespace
