/*
 * Turns the facts of a finished render into text: a one-line summary, a list of warnings in plain
 * words and a JSON object with the same figures. The functions work from the RenderFacts they are
 * given, keep no state and print nothing, so the caller chooses where the text goes. jsonSummary
 * takes the warnings as an argument, so warningLines has to run first if they are to appear there.
 * The small helpers above them handle plurals, number lists, routing and JSON quoting.
 */
#include "host/tool/render_summary.h"

#include <bitset>

#include "host/text_format.h"

namespace tool {
namespace {

using host::formatInt;

std::string count(std::uint64_t n) { return formatInt(static_cast<std::int64_t>(n)); }

// Only exactly one takes the singular: 0 gives "0 notes" and 1 gives "1 note".
std::string plural(std::uint64_t n, const char* one, const char* many) {
    return count(n) + " " + (n == 1 ? one : many);
}

// "4, 6-9, 12", of the set bits, numbered from first.
template <std::size_t N>
std::string ranges(const std::bitset<N>& bits, int first) {
    std::string text;
    // No step in the loop header: i moves by one over a clear bit and past the whole run after a
    // set one.
    for (std::size_t i = 0; i < N;) {
        if (!bits[i]) {
            ++i;
            continue;
        }
        // j ends on the last set bit of the run that starts at i. The bound is tested before the
        // bit is read, so a run may reach the last bit.
        std::size_t j = i;
        while (j + 1 < N && bits[j + 1]) ++j;
        text += (text.empty() ? "" : ", ") + formatInt(static_cast<std::int64_t>(i) + first);
        // Two neighbours are written as a pair and three or more as a range. With first 1, bits 3
        // and 4 give "4, 5", and bits 5 to 8 give "6-9".
        if (j > i) text += (j == i + 1 ? ", " : "-") + formatInt(static_cast<std::int64_t>(j) + first);
        i = j + 1;
    }
    return text;
}

// Names the channel each division listens to, with 0 shown as "none". The names must stay in the
// order of the divisions and match their number.
std::string routingText(const host::DeliveryPlan& plan) {
    // A first entry other than zero marks the channels as given by --channels. All divisions are
    // then read from that set and none from the configuration, so the two are not mixed.
    const bool remapped = plan.fileChannels[0] != 0;
    std::string text;
    const char* const names[] = {"upper manual", "lower manual", "pedals"};
    for (int d = 0; d < host::organ::kDivisions; ++d) {
        const int channel = remapped ? plan.fileChannels[d] : plan.organ.channel[d];
        text += std::string(d == 0 ? "" : ", ") + names[d] + " " +
                (channel == 0 ? std::string("none") : formatInt(channel));
    }
    return text;
}

// A peak of exactly 1.0 is full scale and does not count as above it.
bool above(float peak) { return peak > 1.0f; }

std::string jsonText(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    // Read as unsigned, so that bytes from 0x80 up, as in UTF-8 text, are not taken for control
    // characters and pass unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += digits[c >> 4];
            out += digits[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Writes each number singly, without ranges, so that a program can read the list: bits 0 and 2
// with first 1 give [1,3], and no set bits give [].
template <std::size_t N>
std::string jsonList(const std::bitset<N>& bits, int first) {
    std::string out = "[";
    for (std::size_t i = 0; i < N; ++i)
        if (bits[i]) out += (out.size() > 1 ? "," : "") + formatInt(static_cast<std::int64_t>(i) + first);
    return out + "]";
}

}  // namespace

// The line has no newline at its end. The sample rate must not be zero.
std::string summaryLine(const RenderFacts& f) {
    // As a double it keeps the fraction in the division below: 66150 frames at 44100 Hz are 1.500
    // s.
    const double rate = f.sampleRate;
    std::string summary = "rendered " + f.outFile + ": " + host::formatFixed(f.frames / rate, 3) + " s (" +
                          count(f.frames) + " frames at " + formatInt(f.sampleRate) + " Hz, " +
                          formatInt(static_cast<std::int64_t>(f.peaks.size())) + " channels, " +
                          count(f.events) + " events); peak";
    float overall = 0;
    for (std::size_t c = 0; c < f.peaks.size(); ++c) {
        summary += (c == 0 ? " " : ", ") + std::string("ch") + formatInt(static_cast<std::int64_t>(c) + 1) +
                   " " + host::formatFloat(f.peaks[c]) + " (" + host::formatDecibels(f.peaks[c]) + " dBFS)";
        if (f.peaks[c] > overall) overall = f.peaks[c];
    }
    summary += "; overall " + host::formatDecibels(overall) + " dBFS";
    if (f.nonFiniteSamples > 0) summary += "; " + count(f.nonFiniteSamples) + " samples not finite";
    return summary;
}

// Gives one line for each kind of thing that was passed over, changed or cut, and one for each
// channel above full scale, in a fixed order. The vector is empty when there is nothing to tell.
std::vector<std::string> warningLines(const RenderFacts& f) {
    std::vector<std::string> lines;
    const host::DeliveryCounts& c = f.counts;
    const bool remapped = f.plan.fileChannels[0] != 0;
    // Other messages on unrouted channels are told only along with lost notes. When no note was
    // lost they raise no warning, and only the JSON carries their count.
    if (c.unroutedNotes > 0) {
        std::string line = plural(c.unroutedNotes, "note", "notes") + " on channel" +
                           (c.unroutedChannels.count() == 1 ? " " : "s ") + ranges(c.unroutedChannels, 1) +
                           ", which no division takes, not played (" + routingText(f.plan) + "; ";
        // The advice follows the source of the routing: with --channels in force, the
        // configuration entries are not the ones being read.
        line += remapped ? std::string("--channels U,L,P chooses them")
                         : std::string(
                               "UprChnl, LwrChnl and PdlChnl in the configuration file or "
                               "--channels U,L,P route others");
        line += ", --merge-channels DIVISION plays every channel's notes on one division)";
        if (c.unroutedOther > 0)
            line +=
                "; " + plural(c.unroutedOther, "other message", "other messages") + " on those channels too";
        lines.push_back(line);
    }
    if (f.systemExclusive > 0)
        lines.push_back(plural(f.systemExclusive, "system-exclusive message", "system-exclusive messages") +
                        " passed over: the organ takes none");
    // Controllers are listed from 0, as MIDI numbers them, while channels are listed from 1.
    if (c.unusedControllers > 0)
        lines.push_back(plural(c.unusedControllers, "controller message", "controller messages") +
                        " that the organ does not use passed over (controller" +
                        (c.unusedControllerNumbers.count() == 1 ? " " : "s ") +
                        ranges(c.unusedControllerNumbers, 0) + ")");
    if (c.pressure > 0)
        lines.push_back(plural(c.pressure, "pressure message", "pressure messages") +
                        " passed over: the organ does not use key or channel pressure");
    if (c.programsMissing > 0)
        lines.push_back(plural(c.programsMissing, "program change", "program changes") +
                        " to programs the plug-in lacks passed over (it has " + formatInt(f.plan.programs) +
                        ")");
    if (c.programsIgnored > 0)
        lines.push_back(plural(c.programsIgnored, "program change", "program changes") +
                        " of the file ignored (--ignore-program-changes)");
    // Either count brings up the line. With 2 notes and 1 damper it reads "2 notes still held at
    // the file's end released there, the damper lifted on 1 channel", followed by the option.
    if (c.releasedAtEnd > 0 || c.sustainsLifted > 0) {
        std::string line =
            plural(c.releasedAtEnd, "note", "notes") + " still held at the file's end released there";
        if (c.sustainsLifted > 0)
            line += ", the damper lifted on " + plural(c.sustainsLifted, "channel", "channels");
        lines.push_back(line + " (--hold-to-end lets them sound on)");
    }
    // The verbs change with the number too, so plural() alone is not enough here.
    if (c.cutAtEnd > 0)
        lines.push_back(plural(c.cutAtEnd, "note", "notes") + " still held at the file's end " +
                        (c.cutAtEnd == 1 ? "sounds on and is" : "sound on and are") +
                        " cut at the end of the tail (--hold-to-end)");
    // The plus sign is written here because a peak above 1.0 lies above 0 dBFS.
    for (std::size_t ch = 0; ch < f.peaks.size(); ++ch)
        if (above(f.peaks[ch]))
            lines.push_back("ch" + formatInt(static_cast<std::int64_t>(ch) + 1) + " peaks at +" +
                            host::formatDecibels(f.peaks[ch]) +
                            " dBFS, above full scale: the 32-bit float file keeps the samples as they are, "
                            "a 16-bit export of it clips");
    return lines;
}

// Builds one object on a single line, without a newline at its end. Counts are written even when
// zero, so a reader can rely on the keys; only "merged" is left out when it does not apply.
std::string jsonSummary(const RenderFacts& f, const std::vector<std::string>& warnings) {
    const host::DeliveryCounts& c = f.counts;
    const bool remapped = f.plan.fileChannels[0] != 0;
    std::string j = "{\"file\":" + jsonText(f.outFile) +
                    ",\"seconds\":" + host::formatFixed(static_cast<double>(f.frames) / f.sampleRate, 3) +
                    ",\"frames\":" + count(f.frames) + ",\"rate\":" + formatInt(f.sampleRate) +
                    ",\"events\":" + count(f.events) + ",\"peaks\":[";
    // Holds 64 channels, and the size test below keeps set() from throwing beyond them. A later
    // channel still appears in "peaks" but not in "overFullScale".
    std::bitset<64> overs;
    for (std::size_t ch = 0; ch < f.peaks.size(); ++ch) {
        // JSON has no infinity, so the level of a silent channel is written as null.
        const std::string db = host::formatDecibels(f.peaks[ch]);
        j +=
            std::string(ch == 0 ? "" : ",") + "{\"channel\":" + formatInt(static_cast<std::int64_t>(ch) + 1) +
            ",\"peak\":" + host::formatFloat(f.peaks[ch]) + ",\"dbfs\":" + (db == "-inf" ? "null" : db) + "}";
        if (ch < overs.size() && above(f.peaks[ch])) overs.set(ch);
    }
    j += "],\"overFullScale\":" + jsonList(overs, 1) + ",\"nonFiniteSamples\":" + count(f.nonFiniteSamples);
    j += ",\"routing\":{\"from\":" + std::string(remapped ? "\"--channels\"" : "\"configuration\"");
    const char* const names[] = {"upper", "lower", "pedal"};
    // A division without a channel is written as 0 here, where the warning text says "none".
    for (int d = 0; d < host::organ::kDivisions; ++d)
        j += std::string(",\"") + names[d] +
             "\":" + formatInt(remapped ? f.plan.fileChannels[d] : f.plan.organ.channel[d]);
    // A negative division means that no merge was asked for; otherwise it is the index into the
    // names.
    j += f.plan.mergeDivision >= 0 ? std::string(",\"merged\":\"") + names[f.plan.mergeDivision] + "\"" : "";
    j += "},\"unroutedNotes\":" + count(c.unroutedNotes) +
         ",\"unroutedChannels\":" + jsonList(c.unroutedChannels, 1) +
         ",\"unroutedOtherMessages\":" + count(c.unroutedOther) +
         ",\"systemExclusive\":" + count(f.systemExclusive) +
         ",\"unusedControllers\":" + count(c.unusedControllers) +
         ",\"unusedControllerNumbers\":" + jsonList(c.unusedControllerNumbers, 0) +
         ",\"pressure\":" + count(c.pressure) + ",\"programChangesMissing\":" + count(c.programsMissing) +
         ",\"programChangesIgnored\":" + count(c.programsIgnored) +
         ",\"releasedAtEnd\":" + count(c.releasedAtEnd) +
         ",\"dampersLiftedAtEnd\":" + count(c.sustainsLifted) + ",\"heldIntoTail\":" + count(c.cutAtEnd) +
         ",\"warnings\":[";
    // The warnings are quoted through jsonText, since they are free text.
    for (std::size_t i = 0; i < warnings.size(); ++i) j += (i == 0 ? "" : ",") + jsonText(warnings[i]);
    return j + "]}";
}

}  // namespace tool
