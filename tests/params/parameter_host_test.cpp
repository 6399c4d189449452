// Parameters as a host sees them: names, labels, display texts and the
// quantisation of the values it sets.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "tests/params/loaded_plugin.h"

namespace {

using Parameters = LoadedPlugin;

// The highest step of each parameter, by the patterns of the table: drawbars
// 24, switches 1, percussion and modulation modes 3, percussion harmonics 8
// on the manuals and 5 on the pedals, the wheel set 4, the rest 62.
int maxOf(VstInt32 index) {
    switch (index) {
        case 9:
        case 10:
        case 18:
        case 29:
        case 30:
        case 38:
        case 48:
        case 56:
        case 57:
            return 1;
        case 11:
        case 31:
        case 40:
            return 3;
        case 12:
        case 15:
        case 32:
        case 35:
            return 8;
        case 59:
        case 62:
        case 65:
        case 68:
            return 5;
        case 72:
            return 4;
        default:
            return (index <= 8 || (index >= 20 && index <= 28) || (index >= 50 && index <= 55)) ? 24 : 62;
    }
}

// The distinct values getParameter answers while value sweeps 0..1, in order.
std::vector<float> keptValues(Parameters& test, VstInt32 index) {
    std::vector<float> kept;
    for (int i = 0; i <= 1024; ++i) {
        test.set(index, static_cast<float>(i) / 1024);
        if (kept.empty() || test.get(index) != kept.back()) kept.push_back(test.get(index));
    }
    return kept;
}

TEST_F(Parameters, NamesAndLabels) {
    struct Case {
        VstInt32 index;
        const char* name;
        const char* label;
    };
    const Case cases[] = {
        {0, "Upr S1", "Lvl"},      {8, "Upr H8", "Lvl"},   {9, "UVelEnb", ""},     {12, "UPrcHrm1", "Name"},
        {14, "UPrcDcy1", "Secs"},  {28, "Lwr H8", "Lvl"},  {39, "LClckLvl", ""},   {40, "VibMode", ""},
        {42, "VibSpeed", "Hz"},    {43, "VibDepth", "%"},  {44, "VibDelay", "Ms"}, {45, "MnAtkRel", "MSec"},
        {47, "ClickAux", "Level"}, {49, "XOvrFreq", "Hz"}, {50, "Pdl S1", "Lvl"},  {58, "PAtkRel", "MSec"},
        {70, "PPrcDcy4", "Secs"},  {71, "DBHFTrm", ""},    {72, "WhlMode", ""},    {73, "Tune", "cents"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textOf(effGetParamName, c.index).text, c.name) << c.index;
        EXPECT_EQ(textOf(effGetParamLabel, c.index).text, c.label) << c.index;
    }
}

TEST_F(Parameters, EveryNameAndLabelFitsTheHostsEightCharacters) {
    for (VstInt32 index = 0; index < 74; ++index)
        for (VstInt32 opcode : {effGetParamName, effGetParamLabel}) {
            const Text t = textOf(opcode, index, 0, 9);
            EXPECT_FALSE(t.overran) << opcode << " " << index;
            EXPECT_LE(t.text.size(), 8u) << opcode << " " << index;
        }
    for (VstInt32 index = 0; index < 74; ++index)
        EXPECT_FALSE(textOf(effGetParamName, index).text.empty()) << index;
}

struct DisplayCase {
    VstInt32 index;
    float value;
    const char* text;
};

// Every display kind, its padding, and the values the engine's calculators
// give at the ends of their ranges.
const DisplayCase kDisplayCases[] = {
    // drawbar: thirds of a position times 0.3333375
    {0, 0.0f, "0.00   "},
    {0, 1.0f / 24, "0.33   "},
    {0, 2.0f / 24, "0.67   "},
    {20, 0.5f, "4.00   "},
    {55, 1.0f, "8.00   "},
    {0, 0.51f, "4.00   "},  // between two steps: shows the step it was quantised to
    // footage name
    {12, 1.0f, "H8"},
    {15, 0.0f, "S1"},
    {32, 2.0f / 8, "H1"},
    {59, 1.0f, "H4"},
    {68, 1.0f / 5, "S3"},
    // integer
    {13, 44.0f / 62, " 44     "},
    {19, 0.0f, "  0     "},
    {43, 0.0f, "  1     "},
    {43, 0.5f, "  9     "},
    {43, 1.0f, " 99     "},
    {73, 0.0f, "-62     "},
    {73, 0.5f, "  0     "},
    {73, 1.0f, " 62     "},
    // thousandths: decay times in seconds, the quotient in two places
    {14, 0.0f, "  0.059  "},
    {17, 0.5f, "  0.599  "},
    {70, 1.0f, "  6.000  "},
    // hundredths
    {42, 0.0f, " 0.45  "},
    {42, 1.0f, " 7.87  "},
    {44, 0.0f, " 2.00  "},
    {44, 1.0f, " 23.99  "},
    {45, 0.0f, " 0.75  "},
    {45, 1.0f, " 14.99  "},
    {46, 0.0f, " 60.00  "},
    {46, 1.0f, " 639.99  "},
    {47, 0.5f, " 0.50  "},
    {47, 1.0f, " 1.00  "},
    {58, 0.0f, " 6.00  "},
    {58, 1.0f, " 29.99  "},
    {71, 0.0f, " 0.33  "},
    {71, 1.0f, " 1.22  "},
    // tenths
    {49, 0.0f, " 400.0  "},
    {49, 0.5f, " 800.0  "},
    {49, 1.0f, " 1600.0  "},
    // one decimal; step 31 lies exactly on 50 in double precision
    {41, 0.0f, "0.0   "},
    {41, 0.5f, "50.0   "},
    {41, 1.0f, "100.0   "},
    // on/off
    {9, 0.0f, "Off "},
    {10, 1.0f, "On  "},
    {48, 0.49f, "Off "},
    {57, 0.5f, "On  "},
    // percussion mode
    {11, 0.0f, "Poly  "},
    {11, 1.0f / 3, "Mono  "},
    {31, 2.0f / 3, "HiNote"},
    {31, 1.0f, "STrgr "},
    // modulation mode
    {40, 0.0f, "Off  "},
    {40, 1.0f / 3, "Phz8 "},
    {40, 2.0f / 3, "Phz12"},
    {40, 1.0f, "DlyLn"},
    // wheel set
    {72, 0.0f, "91 Grs "},
    {72, 0.25f, "6k Eq  "},
    {72, 0.5f, "10k Eq "},
    {72, 0.75f, "Full Eq"},
    {72, 1.0f, "Exp Eq "},
};

void expectDisplayTexts(Parameters& test) {
    for (const DisplayCase& c : kDisplayCases) {
        test.set(c.index, c.value);
        EXPECT_EQ(test.display(c.index), c.text) << "index " << c.index << " value " << c.value;
    }
}

TEST_F(Parameters, DisplayTexts) { expectDisplayTexts(*this); }

TEST_F(Parameters, DisplayTextsIgnoreTheProcessLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "script/bootstrap installs this locale";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 8.0);
    EXPECT_STREQ(probe, "8,00") << "the locale must use a decimal comma for this test to mean anything";
    expectDisplayTexts(*this);
    std::setlocale(LC_ALL, "C");
}

// Each parameter has max + 1 equal bins, and keeps step / max for a value in
// bin s.
TEST_F(Parameters, EveryParameterKeepsStepOverMax) {
    for (VstInt32 index = 0; index < 74; ++index) {
        const std::vector<float> kept = keptValues(*this, index);
        const int max = maxOf(index);
        ASSERT_EQ(kept.size(), static_cast<std::size_t>(max + 1)) << index;
        for (int step = 0; step <= max; ++step)
            EXPECT_EQ(kept[step], static_cast<float>(step) / static_cast<float>(max))
                << index << " step " << step;
    }
}

TEST_F(Parameters, EveryDisplayTextFitsTenBytes) {
    for (VstInt32 index = 0; index < 74; ++index)
        for (float value : keptValues(*this, index)) {
            set(index, value);
            const Text t = textOf(effGetParamDisplay, index);
            EXPECT_FALSE(t.overran) << index << " value " << value << " '" << t.text << "'";
            EXPECT_FALSE(t.text.empty()) << index << " value " << value;
        }
}

TEST_F(Parameters, Quantisation) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        VstInt32 index;
        float value;
        float kept;  // what getParameter answers afterwards
    };
    const Case cases[] = {
        {0, 0.5f, 0.5f},             // drawbar: floor(0.5 * 25) = 12
        {0, 0.99f, 1.0f},            // step 24
        {0, 0.05f, 1.0f / 24},       // step 1
        {0, 0.04f, 0.0f},            // 0.04f * 25 is just below 1 in double precision
        {0, 0.9999999f, 1.0f},       // the last float below 1 still reaches the top step
        {9, 0.49f, 0.0f},            // switch
        {9, 0.5f, 1.0f},             //
        {13, 0.5f, 0.5f},            // 63 steps: step 31
        {13, 1.0f, 1.0f},            // step 62
        {13, 0.015873f, 0.0f},       // just below 1/63
        {13, 0.015874f, 1.0f / 62},  // just above
        {72, 0.25f, 0.25f},          // wheel set steps 1..4
        {72, 0.5f, 0.5f},
        {72, 0.75f, 0.75f},
        {72, 1.0f, 1.0f},
        {72, 0.2f, 0.25f},  // 0.2f is just above 1/5
        // Values outside 0..1 and not-a-number.
        {1, -0.5f, 0.0f},
        {2, -inf, 0.0f},
        {3, nan, 0.0f},
        {4, -nan, 0.0f},
        {5, 1e30f, 1.0f},
        {6, inf, 1.0f},
        {7, 1.5f, 1.0f},
        {8, std::numeric_limits<float>::denorm_min(), 0.0f},
    };
    for (const Case& c : cases) {
        set(c.index, 0.75f);  // a start away from the expected step
        set(c.index, c.value);
        EXPECT_EQ(get(c.index), c.kept) << "index " << c.index << " value " << c.value;
    }
}

// Setting a kept value again keeps it and its display, for every step of
// every parameter; switching programs relies on it.
TEST_F(Parameters, KeptValuesSelectTheirOwnStep) {
    for (VstInt32 index = 0; index < 74; ++index)
        for (float kept : keptValues(*this, index)) {
            set(index, kept);
            const std::string shown = display(index);
            set(index, 0.0f);
            set(index, kept);
            EXPECT_EQ(get(index), kept) << index << " value " << kept;
            EXPECT_EQ(display(index), shown) << index << " value " << kept;
        }
}

TEST_F(Parameters, IndicesOutsideTheTableChangeNothingAndAnswerEmpty) {
    float before[74];
    for (VstInt32 index = 0; index < 74; ++index) before[index] = get(index);
    for (VstInt32 bad : {-1, 74, 75, 1000, std::numeric_limits<VstInt32>::min()}) {
        set(bad, 0.5f);
        EXPECT_EQ(get(bad), 0.0f) << bad;
        for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
            EXPECT_EQ(textOf(opcode, bad).text, "") << opcode << " " << bad;
    }
    for (VstInt32 index = 0; index < 74; ++index) EXPECT_EQ(get(index), before[index]) << index;
}

}  // namespace
