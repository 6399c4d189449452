// Identity and metadata: what the plug-in says about itself fits the
// interface's limits and says the same every time it is asked.
#include <cstring>
#include <string>
#include <vector>

#include "host/text_format.h"
#include "host/validate/checks.h"
#include "host/validate/text_probe.h"

namespace validate {
namespace {

// Characters, without the terminating zero.
constexpr int kEffectNameChars = kVstMaxEffectNameLen - 1;
constexpr int kVendorChars = kVstMaxVendorStrLen - 1;
constexpr int kProductChars = kVstMaxProductStrLen - 1;
constexpr int kProgramNameChars = kVstMaxProgNameLen - 1;
// Not reduced by one like the limits above: a text may fill all 8 characters and its terminating
// zero comes as a ninth byte.
constexpr int kParamChars = kVstMaxParamStrLen;
// Display texts longer than the interface's 8 characters are common and
// hosts give room for them; beyond this a host's buffer would be overrun.
constexpr int kDisplayHardChars = 63;

// No answer is required to be yes or no; each one must lie in -1..1 and come out the same twice.
// The last entry differs from the first only in its capital letter.
constexpr const char* kCanDoQuestions[] = {
    "receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo",
    "sendVstEvents",    "sendVstMidiEvent",    "offline",
    "bypass",           "midiProgramNames",    "",
    "ReceiveVstEvents",
};

// Asks for a text twice and checks the limit and that both answers agree.
std::string askStable(CheckContext& c, AEffect* e, const std::string& what, VstInt32 opcode, VstInt32 index,
                      int maxChars) {
    // Both probes run back to back before anything is judged, so nothing but the first call itself
    // can account for a difference.
    const TextProbe first = probeText(e, opcode, index);
    const TextProbe second = probeText(e, opcode, index);
    // Only the first answer is held to the limit; a second one that differs is reported below
    // anyway.
    if (std::string problem = textLimitProblem(first, maxChars); !problem.empty())
        c.fail(what + ": " + problem);
    // The return value counts as well as the text, so a failure here can quote two equal texts.
    if (first.text != second.text || first.result != second.result)
        c.fail(what + " changes between two calls: " + host::quoteText(first.text) + " then " +
               host::quoteText(second.text));
    if (hasControlCharacters(first.text))
        c.fail(what + " holds control characters: " + host::quoteText(first.text));
    // Returned even after a failure, so callers can go on to measure it or compare it with another
    // name.
    return first.text;
}

// Asks for every pin twice through the raw dispatcher, including one index on each side of the
// valid range: with 2 outputs it asks for -1, 0, 1 and 2. With no pins at all, -1 and 0 are asked
// and both count as outside.
void checkPins(CheckContext& c, AEffect* e, bool output) {
    const VstInt32 opcode = output ? effGetOutputProperties : effGetInputProperties;
    const VstInt32 count = output ? e->numOutputs : e->numInputs;
    const std::string kind = output ? "output" : "input";
    for (VstInt32 i = -1; i <= count; ++i) {
        VstPinProperties first{}, second{};
        // A non-zero fill keeps untouched bytes from passing as a terminating zero. Both
        // structures get the same fill, so bytes the plug-in leaves alone compare equal.
        std::memset(&first, 0xA5, sizeof first);
        std::memset(&second, 0xA5, sizeof second);
        const VstIntPtr a = e->dispatcher(e, opcode, i, 0, &first, 0.0f);
        const VstIntPtr b = e->dispatcher(e, opcode, i, 0, &second, 0.0f);
        const std::string where = kind + " pin " + std::to_string(i);
        // The labels are compared over their whole array, bytes behind the zero included, and only
        // when the pin is answered; a refused pin just has to be refused both times.
        if (a != b || (a != 0 && std::memcmp(first.label, second.label, sizeof first.label) != 0))
            c.fail(where + " answers differently on a second call");
        // An answer outside the range is noted, not failed, and its labels are not examined
        // further. It still had to be the same twice.
        if (i < 0 || i == count) {
            if (a != 0) c.note(where + " (outside 0.." + std::to_string(count - 1) + ") is answered");
            continue;
        }
        if (a == 0) continue;  // hosts then use their own names
        if (std::memchr(first.label, 0, sizeof first.label) == nullptr)
            c.fail(where + ": label without a terminating zero in its " + std::to_string(kVstMaxLabelLen) +
                   " bytes");
        // Read as unsigned bytes because 0xA5 is 165, while a signed char with the same bits would
        // be -91 and never compare equal to it.
        const unsigned char* shortLabel = reinterpret_cast<const unsigned char*>(first.shortLabel);
        // The short label may be left out: a first byte that still holds the fill means it was not
        // written, and its terminator is then not demanded.
        const bool shortWritten = shortLabel[0] != 0xA5;
        if (shortWritten && std::memchr(first.shortLabel, 0, sizeof first.shortLabel) == nullptr)
            c.fail(where + ": short label without a terminating zero in its " +
                   std::to_string(kVstMaxShortLabelLen) + " bytes");
    }
}

}  // namespace

void checkIdentity(CheckContext& c) {
    auto plugin = c.instance();
    if (!plugin) return;
    plugin->open();
    AEffect* e = plugin->effect();
    // These tests read the plug-in's own structure directly and do not return on failure, so one
    // run reports every mismatch.
    if (e->uniqueID == 0) c.fail("unique id is 0: hosts tell plug-ins and their saved state apart by it");
    if (e->numOutputs == 0 && e->numInputs == 0) c.fail("neither inputs nor outputs");
    if ((e->flags & effFlagsIsSynth) && e->numOutputs == 0) c.fail("a synth without outputs");
    if ((e->flags & effFlagsCanReplacing) && e->processReplacing == nullptr)
        c.fail("says it can replace but has no processReplacing entry");
    if (e->initialDelay < 0) c.fail("negative initial delay " + std::to_string(e->initialDelay));

    askStable(c, e, "effect name", effGetEffectName, 0, kEffectNameChars);
    askStable(c, e, "vendor string", effGetVendorString, 0, kVendorChars);
    askStable(c, e, "product string", effGetProductString, 0, kProductChars);

    struct Number {
        const char* what;
        VstInt32 opcode;
    };
    // Only repeatability is judged in this loop; the values themselves pass, apart from the
    // category, which is compared with the synth flag below.
    for (Number n : {Number{"vendor version", effGetVendorVersion}, Number{"VST version", effGetVstVersion},
                     Number{"category", effGetPlugCategory}, Number{"tail size", effGetTailSize}}) {
        const VstIntPtr a = plugin->dispatch(n.opcode);
        const VstIntPtr b = plugin->dispatch(n.opcode);
        if (a != b) c.fail(std::string(n.what) + " changes between two calls");
    }
    const VstIntPtr category = plugin->dispatch(effGetPlugCategory);
    // A category of 0 or 11 is accepted beside kPlugCategSynth; any other contradicts the flag.
    if ((e->flags & effFlagsIsSynth) && category != 0 && category != kPlugCategSynth && category != 11)
        c.fail("the synth flag is set but the category is " + std::to_string(category));
    // Inputs are part of the condition, so a plug-in with neither flag nor inputs gets only the
    // note below, even if its category is synth.
    if (!(e->flags & effFlagsIsSynth) && e->numInputs > 0 && category == kPlugCategSynth)
        c.fail("an effect with " + std::to_string(e->numInputs) + " inputs says it is a synth by its category");
    if (!(e->flags & effFlagsIsSynth) && e->numInputs == 0)
        c.note("neither a synth nor an effect: no synth flag and no inputs");

    for (const char* question : kCanDoQuestions) {
        const VstIntPtr a = plugin->canDo(question);
        const VstIntPtr b = plugin->canDo(question);
        if (a < -1 || a > 1) c.fail("canDo(\"" + std::string(question) + "\") answers " + std::to_string(a));
        if (a != b) c.fail("canDo(\"" + std::string(question) + "\") changes between two calls");
    }
    // A yes to either question is enough; the note appears only when both answers are something
    // other than 1.
    if ((e->flags & effFlagsIsSynth) && plugin->canDo("receiveVstMidiEvent") != 1 &&
        plugin->canDo("receiveVstEvents") != 1)
        c.note("a synth that says neither receiveVstEvents nor receiveVstMidiEvent");

    checkPins(c, e, true);
    checkPins(c, e, false);
}

void checkTexts(CheckContext& c) {
    auto plugin = c.instance();
    if (!plugin) return;
    plugin->open();
    AEffect* e = plugin->effect();
    int longDisplays = 0;
    std::size_t longestDisplay = 0;
    for (VstInt32 i = 0; i < e->numParams; ++i) {
        const std::string p = "parameter " + std::to_string(i);
        askStable(c, e, p + " name", effGetParamName, i, kParamChars);
        askStable(c, e, p + " label", effGetParamLabel, i, kParamChars);
        // The display gets the wide limit of 63 instead of 8. One of 12 characters therefore
        // passes here and is counted below, so that all such displays share a single note.
        const std::string display = askStable(c, e, p + " display", effGetParamDisplay, i, kDisplayHardChars);
        if (display.size() > static_cast<std::size_t>(kParamChars)) {
            ++longDisplays;
            if (display.size() > longestDisplay) longestDisplay = display.size();
        }
        if (plugin->parameterName(i).empty()) c.note(p + " has no name");
    }
    if (longDisplays > 0)
        c.note(std::to_string(longDisplays) + " display texts are longer than the interface's " +
               std::to_string(kParamChars) + " characters (longest " + std::to_string(longestDisplay) +
               "); hosts give them room");

    // Program names, indexed and by switching; both must agree.
    const VstInt32 current = plugin->program();
    // Caps the work at 512 programs; those beyond are neither asked by index nor switched to.
    const VstInt32 programs = e->numPrograms < 512 ? e->numPrograms : 512;
    std::vector<std::string> indexed(static_cast<std::size_t>(programs));
    // One refused index ends the loop and drops the comparison for all programs, since the
    // remaining entries of the list would be empty rather than real names.
    bool answersIndexed = true;
    for (VstInt32 p = 0; p < programs; ++p) {
        // Asked before any program is switched, so these names are gathered while the program
        // current at the start is still selected.
        const TextProbe probe = probeText(e, effGetProgramNameIndexed, p, -1);
        if (probe.result == 0) {
            answersIndexed = false;
            break;
        }
        if (std::string problem = textLimitProblem(probe, kProgramNameChars); !problem.empty())
            c.fail("program " + std::to_string(p) + " indexed name: " + problem);
        indexed[static_cast<std::size_t>(p)] = probe.text;
    }
    for (VstInt32 p = 0; p < programs; ++p) {
        plugin->setProgram(p);
        // The index stays 0 because this opcode speaks of the current program, which the line
        // above has just selected.
        const std::string name = askStable(c, e, "program " + std::to_string(p) + " name", effGetProgramName,
                                           0, kProgramNameChars);
        if (answersIndexed && name != indexed[static_cast<std::size_t>(p)])
            c.fail("program " + std::to_string(p) + " is " + host::quoteText(name) + " when current but " +
                   host::quoteText(indexed[static_cast<std::size_t>(p)]) + " when asked by index");
    }
    // Goes back to the program found at the start if it lies among those visited, otherwise to 0:
    // with 700 programs and 600 current, the cap of 512 makes it 0.
    if (programs > 0) plugin->setProgram(current >= 0 && current < programs ? current : 0);
}

}  // namespace validate
