// Programs: switching, renaming and copying keep every program what it was,
// and program numbers and names a host should not send do no harm.
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/text_format.h"
#include "host/validate/checks.h"
#include "host/validate/text_probe.h"

namespace validate {
namespace {

// What one program reads as through the interface: its parameters in index order and its name.
struct ProgramState {
    std::vector<float> values;
    std::string name;
};

// The reading is of whichever program is current, so a caller selects the program first.
ProgramState readCurrent(host::PluginInstance& p) {
    ProgramState s;
    for (VstInt32 i = 0; i < p.effect()->numParams; ++i) s.values.push_back(p.getParameter(i));
    s.name = p.programName();
    return s;
}

// The comparison is by bits: a NaN equals the same NaN, while 0.0 and -0.0 differ. The sizes are
// compared first, which keeps memcmp within both arrays.
bool sameValues(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Meant for vectors that sameValues has told apart. It uses the same bitwise test, so if the
// shared part matches, only the lengths can differ.
std::string firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return "parameter " + std::to_string(i) + " " + host::formatFloat(a[i]) + " vs " +
                   host::formatFloat(b[i]);
    return "different numbers of values";
}

// Sets the current program's name from a buffer of the interface's size.
void rename(host::PluginInstance& p, const std::string& name) {
    char buffer[kVstMaxProgNameLen] = {};
    // The copy stops one short of the zeroed buffer, so the last byte stays zero and a longer name
    // arrives cut but terminated.
    std::strncpy(buffer, name.c_str(), sizeof buffer - 1);
    p.dispatch(effSetProgramName, 0, 0, buffer);
}

}  // namespace

void checkPrograms(CheckContext& c) {
    auto plugin = c.instance();
    if (!plugin) return;
    plugin->open();
    host::PluginInstance& p = *plugin;
    const VstInt32 n = p.effect()->numPrograms;
    if (n == 0) {
        c.skip("no programs");
        return;
    }
    // First visit of each program in a random order, then random switches:
    // a program reads the same on every visit while nothing edits it.
    std::map<VstInt32, ProgramState> seen;
    // Selects a program and reads it. The first visit stores the reading in seen, and later visits
    // compare against it. A failed switch is reported but the reading still goes on.
    auto visit = [&](VstInt32 program, const char* when) {
        p.setProgram(program);
        const VstInt32 now = p.program();
        if (now != program)
            c.fail(std::string(when) + ": switched to program " + std::to_string(program) + ", current is " +
                   std::to_string(now));
        ProgramState s = readCurrent(p);
        // The range test is negated so that a NaN, for which both comparisons are false, fails
        // too.
        for (std::size_t i = 0; i < s.values.size(); ++i)
            if (!(s.values[i] >= 0.0f && s.values[i] <= 1.0f))
                c.fail("program " + std::to_string(program) + ": parameter " + std::to_string(i) + " reads " +
                       host::formatFloat(s.values[i]));
        // emplace leaves an existing entry alone, so the baseline stays the first reading and slow
        // drift over many visits still shows.
        auto [it, fresh] = seen.emplace(program, s);
        if (!fresh) {
            if (!sameValues(it->second.values, s.values))
                c.fail(std::string(when) + ": program " + std::to_string(program) +
                       " reads differently than before (" + firstDifference(it->second.values, s.values) +
                       ")");
            if (it->second.name != s.name)
                c.fail(std::string(when) + ": program " + std::to_string(program) + " was " +
                       host::quoteText(it->second.name) + ", is " + host::quoteText(s.name));
        }
    };
    // Large banks are sampled by their first 256 programs. Everything below draws from order, so
    // it stays within them.
    const VstInt32 visited = n < 256 ? n : 256;
    std::vector<VstInt32> order;
    for (VstInt32 k = 0; k < visited; ++k) order.push_back(k);
    // A Fisher-Yates shuffle from the back: with 4 programs, positions 3, 2 and 1 in turn swap
    // with a random position at or below their own.
    for (std::size_t k = order.size(); k > 1; --k)
        std::swap(order[k - 1], order[static_cast<std::size_t>(c.uniform(0, static_cast<int>(k) - 1))]);
    for (VstInt32 program : order) visit(program, "first visit");
    for (int k = 0; k < 300; ++k)
        visit(order[static_cast<std::size_t>(c.uniform(0, visited - 1))], "random switch");

    // Renaming changes the current program's name and no other.
    const VstInt32 target = order[static_cast<std::size_t>(c.uniform(0, visited - 1))];
    p.setProgram(target);
    const std::string oldName = p.programName();
    // The first name has 23 characters, which with its zero fills a 24-byte name field. The others
    // try a very short name and an empty one.
    for (const std::string& name :
         {std::string("Validator 0123456789ABC"), std::string("x"), std::string()}) {
        rename(p, name);
        const std::string got = p.programName();
        // Reading the original name back means renaming was ignored, unless that very name was
        // being set. The loop then ends with the baseline untouched.
        if (got == oldName && name != oldName) {
            c.note("program names stay as they are (renaming is ignored)");
            break;
        }
        if (got != name) c.fail("renamed to " + host::quoteText(name) + ", reads " + host::quoteText(got));
        // The baseline takes the name as read, not as sent, so a mismatch just reported is not
        // reported again by the visits below.
        seen[target].name = got;
    }
    // Visiting all of them again shows whether the renaming reached another program's name or
    // altered any parameter values.
    for (VstInt32 program : order) visit(program, "after renaming");

    // Copying makes the destination a copy of the current program.
    if (visited >= 2) {
        // order holds each program once, so its first two entries are different programs.
        const VstInt32 source = order[0], destination = order[1];
        p.setProgram(source);
        // The value moves by at least half the range: 0.3 becomes 1 and 0.8 becomes 0. From here
        // on seen is out of date for the source, so visit must not be used after this edit.
        p.setParameter(0, p.getParameter(0) > 0.5f ? 0.0f : 1.0f);  // an edit, so that the copy is told apart
        // The edited program is read back rather than assumed, since a plug-in may store something
        // other than the exact value sent.
        const ProgramState edited = readCurrent(p);
        // The copy goes from the current program to the index passed, so source must still be
        // selected here. A result of 0 is taken as "not supported" and only noted.
        if (p.dispatch(effCopyProgram, destination) == 0) {
            c.note("programs cannot be copied");
        } else {
            p.setProgram(destination);
            const ProgramState copy = readCurrent(p);
            if (!sameValues(edited.values, copy.values))
                c.fail("program " + std::to_string(destination) + " is no copy of program " +
                       std::to_string(source) + " (" + firstDifference(edited.values, copy.values) + ")");
            if (copy.name != edited.name)
                c.fail("the copy is named " + host::quoteText(copy.name) + ", its original " +
                       host::quoteText(edited.name));
        }
    }
}

// Records the names first, then sends bad program numbers and an overlong name, and finally looks
// for damage in the other names and in the parameters.
void checkProgramAbuse(CheckContext& c) {
    auto plugin = c.instance();
    if (!plugin) return;
    plugin->open();
    host::PluginInstance& p = *plugin;
    AEffect* e = p.effect();
    const VstInt32 n = e->numPrograms;
    if (n == 0) {
        c.skip("no programs");
        return;
    }
    const VstInt32 current = p.program();
    std::vector<std::string> names;
    // Names are read by index, so the current program does not change while they are collected.
    for (VstInt32 k = 0; k < n && k < 256; ++k) {
        std::string name;
        p.programNameIndexed(k, name);
        names.push_back(name);
    }
    for (VstIntPtr bad :
         {static_cast<VstIntPtr>(n), static_cast<VstIntPtr>(n) + 1, static_cast<VstIntPtr>(-1),
          static_cast<VstIntPtr>(1) << 20, static_cast<VstIntPtr>(INT_MAX)}) {
        p.dispatch(effSetProgram, 0, bad);
        const VstInt32 now = p.program();
        // The plug-in may ignore a bad number or settle on another program, as long as the current
        // one stays within 0 to n - 1.
        if (now < 0 || now >= n)
            c.fail("after effSetProgram(" + std::to_string(bad) + ") the current program is " +
                   std::to_string(now));
        const TextProbe name = probeText(e, effGetProgramName);
        if (!name.terminated) c.fail("after effSetProgram(" + std::to_string(bad) + ") the name has no zero");
        // Going back to the same program gives each bad number the same starting point, and makes
        // current the one that gets the long name below.
        p.setProgram(current);
    }
    for (VstInt32 bad : {n, n + 1, -1, 1 << 20}) {
        const TextProbe t = probeText(e, effGetProgramNameIndexed, bad, -1);
        if (!t.terminated || t.text.size() > static_cast<std::size_t>(kVstMaxProgNameLen - 1))
            c.fail("effGetProgramNameIndexed(" + std::to_string(bad) +
                   ") gives an unterminated or overlong text");
        // The result of the copy is not looked at. A write that landed on another program's name
        // would show in the comparison further down.
        p.dispatch(effCopyProgram, bad);
    }
    // A host that sends a longer name than the interface allows must not
    // make the plug-in overrun its own record.
    std::string longName(300, 'L');
    // The dispatcher takes a writable pointer, hence the copy into a vector: 300 characters and a
    // zero, 301 bytes.
    std::vector<char> buffer(longName.begin(), longName.end());
    buffer.push_back(0);
    p.dispatch(effSetProgramName, 0, 0, buffer.data());
    const TextProbe got = probeText(e, effGetProgramName);
    if (std::string problem = textLimitProblem(got, kVstMaxProgNameLen - 1); !problem.empty())
        c.fail("after a 300-character name: " + problem);
    for (VstInt32 k = 0; k < static_cast<VstInt32>(names.size()); ++k) {
        // The current program was renamed on purpose, so its name may differ.
        if (k == current) continue;
        std::string name;
        p.programNameIndexed(k, name);
        if (name != names[static_cast<std::size_t>(k)])
            c.fail("program " + std::to_string(k) + " changed its name to " + host::quoteText(name) +
                   " when program " + std::to_string(current) + " got a long name");
    }
    // A name running on into neighbouring values would likely leave floats outside 0 to 1, or NaN,
    // which the negated test also catches.
    for (VstInt32 i = 0; i < e->numParams; ++i) {
        const float v = p.getParameter(i);
        if (!(v >= 0.0f && v <= 1.0f))
            c.fail("after the long name, parameter " + std::to_string(i) + " reads " + host::formatFloat(v));
    }
}

}  // namespace validate
