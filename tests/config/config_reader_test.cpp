// The configuration reader on file contents given in memory and through a
// FILE*, compared value by value with the whole block it should leave.
#include "config/config_reader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ReaderCase {
    const char* what;
    // A std::string and not a C string, because its length must also count zero bytes inside the
    // text.
    std::string text;
    std::vector<std::pair<ConfigKey, std::int32_t>> changed;  // all other keys keep their defaults
};

std::string longLine() {
    // 300 characters: the first 191 form one piece, the rest is read as a line of its own.
    std::string line = "LwrChnl 4";
    // The first key takes 9 characters and the padding brings the piece to 191, so UprChnl starts
    // exactly at the second piece. One space more or less would cut the key off from its start or
    // leave a blank before it.
    line.append(191 - line.size(), ' ');
    line += "UprChnl 5";
    line.append(299 - line.size(), ' ');
    return line + "\n";
}

const std::vector<ReaderCase>& readerCases() {
    using K = ConfigKey;
    // Values are listed as the block stores them, as integers after clamping, scaling and
    // truncation, in that order: PdlOfs 5 is clamped to 3 and times 12 gives 36, and LwrOfs 0.99
    // gives 11.88, stored as 11. An empty list means that the text must change nothing. In the
    // split-number case 182 spaces and the 9 characters of "KClkRel 4" fill the 191-character
    // piece, so the 5 is lost to the next one. The text with zero bytes passes its length, 31,
    // since the string would otherwise end at the first zero.
    static const std::vector<ReaderCase> cases = {
        {"empty file", "", {}},
        {"blank lines", "\n   \n\t\r\n", {}},
        {"comment after spaces", "   # UprChnl 5\n", {}},
        {"comment directly before a key", "#UprChnl 5\n", {}},
        {"key in lower case", "pdlchnl 7\n", {{K::PdlChnl, 7}}},
        {"key in mixed case", "kBRDsPLIT 60\n", {{K::KbrdSplit, 60}}},
        {"key followed by =", "PdlChnl=7\n", {}},
        {"= between key and number", "PdlChnl = 7\n", {}},
        {"unknown key", "UprChannel 5\n", {}},
        {"integer above range", "UprChnl 20\n", {{K::UprChnl, 16}}},
        {"integer below range", "UprChnl 0\n", {{K::UprChnl, 1}}},
        {"integer truncated", "UprChnl 3.9\n", {{K::UprChnl, 3}}},
        {"negative integer truncated toward zero", "PWhlRng -1.9\n", {{K::PWhlRng, -1}}},
        {"real scaled", "PdlOfs -1\n", {{K::PdlOfs, -12}}},
        {"real fraction scaled", "PdlOfs 0.5\n", {{K::PdlOfs, 6}}},
        {"real clamped before scaling", "PdlOfs 5\n", {{K::PdlOfs, 36}}},
        {"real truncated toward zero", "Set16Hz -7.75\n", {{K::Set16Hz, -15}}},
        {"real below range", "ZipperMS 2\n", {{K::ZipperMS, 30}}},
        {"real above range", "OutTrim 20\n", {{K::OutTrim, 150}}},
        {"real in hundredths", "KClkTrk 2.5\n", {{K::KClkTrk, 250}}},
        {"real truncated after scaling", "LwrOfs 0.99\n", {{K::LwrOfs, 11}}},
        {"each key its own value", "UprNomVel 100\nKClkRel 50\n", {{K::UprNomVel, 100}, {K::KClkRel, 50}}},
        {"repeated key keeps the last", "UprChnl 5\nUprChnl 9\n", {{K::UprChnl, 9}}},
        {"repeated CfgFlags accumulate", "CfgFlags 1\nCfgFlags 2\n", {{K::CfgFlags, 3}}},
        {"CfgFlags truncated", "CfgFlags 2.9\n", {{K::CfgFlags, 2}}},
        {"CfgFlags beyond 32 bits ignored", "CfgFlags 1e10\nCfgFlags -3e9\n", {}},
        {"CfgFlags negative sets the high bits", "CfgFlags -2\n", {{K::CfgFlags, -2}}},
        {"no final newline", "UprChnl 5\nLwrChnl 6", {{K::UprChnl, 5}, {K::LwrChnl, 6}}},
        {"carriage returns", "UprChnl 5\r\nLwrChnl 6\r\n", {{K::UprChnl, 5}, {K::LwrChnl, 6}}},
        {"tabs around key and number", "\tKbrdSplit\t60\t\n", {{K::KbrdSplit, 60}}},
        {"text after the number ignored", "TriggerMS 100ms # window\n", {{K::TriggerMS, 100}}},
        {"second key on a line ignored", "UprChnl 5 LwrChnl 6\n", {{K::UprChnl, 5}}},
        {"plus sign", "KClkRel +40\n", {{K::KClkRel, 40}}},
        {"exponent", "KClkRel 5e1\n", {{K::KClkRel, 50}}},
        {"point without leading digit", "PdlOfs .25\n", {{K::PdlOfs, 3}}},
        {"dangling exponent", "KClkRel 7e\n", {{K::KClkRel, 7}}},
        {"hexadecimal reads its leading 0", "KClkRel 0x40\n", {{K::KClkRel, 0}}},
        {"decimal comma reads the integer part",
         "PdlOfs 0,5\nKClkTrk 1,5\n",
         {{K::PdlOfs, 0}, {K::KClkTrk, 100}}},
        {"number too small for a double reads as 0", "UprNomVel 1e-999\n", {{K::UprNomVel, 1}}},
        {"key without a number", "UprChnl\nLwrChnl   \nPdlChnl x7\nKbrdSplit -\nTriggerMS .\n", {}},
        {"two signs", "PWhlRng +-1\nKbrdLink --1\n", {}},
        {"not finite", "UprChnl inf\nLwrChnl nan\nPdlChnl -infinity\nKbrdSplit 1e999\nOutTrim -1e400\n", {}},
        {"300-character line read in pieces", longLine(), {{K::LwrChnl, 4}, {K::UprChnl, 5}}},
        {"piece boundary splits a number", std::string(182, ' ') + "KClkRel 45\n", {{K::KClkRel, 4}}},
        {"binary bytes",
         std::string("\x01\x7f\x80\xff\xfe UprChnl 5\n\x1b\x9b\xc3\xa4 KbrdSplit 7\nKClkFMP 4\n"),
         {{K::KClkFMP, 4}}},
        {"zero byte ends the piece",
         std::string("LwrChnl 9\0UprChnl 5\nPdlChnl\0 8\n", 31),
         {{K::LwrChnl, 9}}},
    };
    return cases;
}

// Starts from the defaults, so a key that the reader changes by mistake differs from the expected
// block as surely as one it fails to set.
ConfigBlock expectedBlock(const ReaderCase& c) {
    ConfigBlock block = defaultConfigBlock();
    for (auto [key, value] : c.changed) block[key] = value;
    return block;
}

// Passes the text through a temporary file, which tmpfile opens in binary mode, so carriage
// returns and zero bytes reach the reader unchanged. The file is deleted when it is closed.
ConfigBlock readThroughFile(const std::string& text) {
    ConfigBlock block = defaultConfigBlock();
    std::FILE* file = std::tmpfile();
    // EXPECT with a return of its own, because ASSERT can only be used in a function that returns
    // void.
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return block;
    std::fwrite(text.data(), 1, text.size(), file);
    // Going from writing to reading on one stream needs a repositioning in between, and the reader
    // must start at the first byte.
    std::rewind(file);
    readConfigFile(block, file);
    std::fclose(file);
    return block;
}

// Compares key by key without stopping, so one run names every key that differs, together with its
// case.
void expectBlocksEqual(const ConfigBlock& actual, const ConfigBlock& expected, const char* what) {
    for (const ConfigKeyInfo& info : configKeyTable)
        EXPECT_EQ(actual[info.key], expected[info.key]) << what << ": key " << info.name;
}

// The whole table runs once in the C locale and once with a decimal comma,
// as a host may set; the results must not differ.
class ConfigReaderInLocale : public ::testing::TestWithParam<const char*> {
protected:
    // A locale that is not installed makes setlocale return null. The fatal assertion then skips
    // the test body, which would otherwise pass in the C locale without ever meeting a decimal
    // comma.
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr)
            << "locale " << GetParam() << " is missing; script/bootstrap generates it";
    }
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(ConfigReaderInLocale, EveryCaseStoresExactlyTheExpectedBlock) {
    for (const ReaderCase& c : readerCases()) {
        // Each case needs a fresh block: CfgFlags accumulates, and other values would carry over
        // from the case before.
        ConfigBlock fromText = defaultConfigBlock();
        readConfigText(fromText, c.text.data(), c.text.size());
        expectBlocksEqual(fromText, expectedBlock(c), c.what);
        // The file reader cuts the same pieces as the memory reader.
        expectBlocksEqual(readThroughFile(c.text), expectedBlock(c), c.what);
    }
}

// Test names may hold only letters, digits and underscores, so the locale's own name cannot serve.
// Any index but 0 is named DecimalComma, so a third locale needs a name of its own here.
INSTANTIATE_TEST_SUITE_P(Locales, ConfigReaderInLocale, ::testing::Values("C", "de_DE.UTF-8"),
                         [](const auto& info) { return info.index == 0 ? "C" : "DecimalComma"; });

// The parser gets a range and not a terminated string. Trailing text is left alone, but a leading
// blank already means no number, so blanks must be skipped before the call.
TEST(ConfigNumber, ReadsOnlyTheNumberAtTheStart) {
    struct Case {
        const char* text;
        bool present;
        double value;
    };
    // Too large for a double means no value, too small means 0. It is the final magnitude that
    // counts: 0.1e310 is 1e309 and overflows, while 1 with 39 zeros and e-30 is just 1e9.
    const Case cases[] = {
        {"0.5", true, 0.5},
        {"-7.75x", true, -7.75},
        {"+3", true, 3.0},
        {"1.5e2", true, 150.0},
        {"2E-1", true, 0.2},
        {"5.", true, 5.0},
        {"1e-400", true, 0},
        {"-1e-400", true, 0},
        {"1e400", false, 0},
        {"0.1e310", false, 0},
        {"inf", false, 0},
        {"NaN", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"e5", false, 0},
        {" 5", false, 0},
        {"1000000000000000000000000000000000000000e-30", true, 1e9},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        std::optional<double> x = parseConfigNumber(text.data(), text.data() + text.size());
        // Fatal, because the next step dereferences the optional, which must not be empty there.
        ASSERT_EQ(x.has_value(), c.present) << '"' << c.text << '"';
        if (c.present) {
            // An exact comparison: the parser must give the same double as the compiler does for
            // the literal. A negative zero from -1e-400 still equals 0.
            EXPECT_EQ(*x, c.value) << '"' << c.text << '"';
        }
    }
}

}  // namespace
