/*
 * Renders a MIDI file or the built-in demo through a plug-in into a WAV file and, on request, a
 * raw file. runRender reads and schedules the MIDI first, since the events and the tail fix the
 * length in frames that the writers are opened with. It then loads a VST 2 module or, outside
 * Windows, an LV2 bundle, and the session hands its blocks to a sink that feeds the writers while
 * a bar shows the progress. Output files survive only if the render and the closing of each file
 * succeed, and a summary of length and peaks goes to standard output.
 */
#include "host/tool/render_command.h"

#include <cstdio>
#include <vector>

#include "host/demo_performance.h"
#include "host/midi_file.h"
#include "host/text_format.h"
#include "host/tool/info_command.h"
#include "host/tool/plugin_loader.h"
#ifndef _WIN32
#include "host/lv2/lv2_session.h"
#include "host/tool/lv2_tool.h"
#endif
#include "host/wav_writer.h"

#ifdef _WIN32
#include <io.h>
// The Windows runtime spells these POSIX names with an underscore; ProgressBar uses the plain ones
// on both systems.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace tool {
namespace {

// Larger MIDI files are refused before they are read.
constexpr long kMaxMidiFileBytes = 64L << 20;

int fail(const std::string& message) {
    std::fprintf(stderr, "varnoxel-host: %s\n", message.c_str());
    return 1;
}

// Reads the whole file, or sets error and returns false. The size is found by seeking to the end,
// so the path must name something seekable.
bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(file) : -1;
    // A failed seek or ftell gives -1 and is told apart from a file that is too large. Exactly 64
    // MiB is still accepted.
    if (size < 0 || size > kMaxMidiFileBytes) {
        error = path + (size < 0 ? " cannot be read" : " is larger than 64 MiB");
        std::fclose(file);
        return false;
    }
    std::rewind(file);
    bytes.resize(static_cast<std::size_t>(size));
    // A short read counts as a failure. An empty file passes, as zero bytes are asked for and
    // read, and is left to the MIDI reader to judge.
    ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    if (!ok) error = "cannot read " + path;
    return ok;
}

// A bar on standard error, only when a person is watching it.
class ProgressBar {
public:
    ProgressBar() : enabled_(isatty(fileno(stderr)) != 0) {}
    // Clears the bar on an early return too.
    ~ProgressBar() { finish(); }

    // Draws only when the whole percentage changes, so frequent calls cost little. With 16317 of
    // 44100 frames done, percent is 37 and 37 * 40 / 100 fills 14 of the 40 places.
    void update(std::uint64_t done, std::uint64_t total) {
        if (!enabled_ || total == 0) return;
        int percent = static_cast<int>(done * 100 / total);
        if (percent == shown_) return;
        shown_ = percent;
        char bar[kWidth + 1];
        int filled = percent * kWidth / 100;
        for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
        bar[kWidth] = 0;
        std::fprintf(stderr, "\rrendering [%s] %3d%%", bar, percent);
        std::fflush(stderr);
    }

    // Blanks the line with 60 spaces, enough for the 57 characters of a full bar, and returns the
    // cursor to its start. A second call does nothing, because shown_ is back at -1.
    void finish() {
        if (!enabled_ || shown_ < 0) return;
        std::fprintf(stderr, "\r%*s\r", kWidth + 20, "");
        std::fflush(stderr);
        shown_ = -1;
    }

private:
    static constexpr int kWidth = 40;
    bool enabled_;
    // The percentage last drawn, or -1 while no bar is on the screen.
    int shown_ = -1;
};

}  // namespace

// Returns 0 only when the files are complete and the summary has been flushed; the failures before
// that return 1.
int runRender(const ToolOptions& options) {
    std::string error;
    host::MidiSequence sequence;
    if (options.demo) {
        sequence = host::demoPerformance();
    } else {
        std::vector<std::uint8_t> bytes;
        if (!readFile(options.midiFile, bytes, error)) return fail(error);
        host::MidiReadResult read = host::readMidiFile(bytes);
        if (!read.ok) return fail(options.midiFile + ": " + read.error);
        sequence = std::move(read.sequence);
    }
    // Done before the plug-in is loaded, so that unusable MIDI fails early.
    host::ScheduleResult scheduled = host::scheduleMidi(sequence, options.session.sampleRate);
    if (!scheduled.ok)
        return fail((options.demo ? std::string("demo") : options.midiFile) + ": " + scheduled.error);
    const std::uint64_t frames =
        host::renderLength(scheduled.events, options.session.sampleRate, options.tailSeconds);

    // A VST 2 module or an LV2 bundle, rendered with the same options.
    LoadedPlugin loaded;
    int channels = 0;
#ifndef _WIN32
    // Its plugin stays null for a VST 2 module, and that is how the render call below picks the
    // session.
    LoadedBundle bundle;
    if (host::lv2::isBundlePath(options.plugin)) {
        if (!loadBundle(options.plugin, options.configFile, bundle, error)) return fail(error);
        channels = static_cast<int>(bundle.plugin->audioOutputs().size());
    } else
#endif
    {
        if (!loadPlugin(options.plugin, options.configFile, loaded, error)) return fail(error);
        channels = loaded.instance->effect()->numOutputs;
    }
    if (channels == 0) return fail("the plug-in has no outputs");

    // Files of a failed render are removed, so that no half-written WAV
    // passes for a result.
    struct RemoveUnlessKept {
        // Declared before the writers and so destroyed after them: on a failure the paths are
        // removed once the writers are gone.
        std::vector<std::string> paths;
        bool keep = false;
        ~RemoveUnlessKept() {
            if (!keep)
                for (const std::string& p : paths) std::remove(p.c_str());
        }
    } outputs;
    host::SampleFileWriter wav, raw;
    // Listed before the file is opened, so that a failed open is cleaned up as well. The raw path
    // joins only once the WAV is open.
    outputs.paths.push_back(options.outFile);
    if (!wav.open(options.outFile, host::SampleFileWriter::Kind::kWav, channels, options.session.sampleRate,
                  frames, error))
        return fail(error);
    if (!options.rawFile.empty()) outputs.paths.push_back(options.rawFile);
    if (!options.rawFile.empty() && !raw.open(options.rawFile, host::SampleFileWriter::Kind::kRaw, channels,
                                              options.session.sampleRate, frames, error))
        return fail(error);

    ProgressBar bar;
    // False as soon as a write fails; the raw file is not written when the WAV write has failed.
    const host::BlockSink sink = [&](const float* const* samples, int n) {
        return wav.write(samples, n) && (options.rawFile.empty() || raw.write(samples, n));
    };
    const host::ProgressReport progress = [&](std::uint64_t done, std::uint64_t total) {
        bar.update(done, total);
    };
#ifndef _WIN32
    host::RenderOutcome outcome = bundle.plugin
                                      ? host::lv2::renderLv2Session(*bundle.plugin, options.session,
                                                                    scheduled.events, frames, sink, progress)
                                      : host::renderSession(*loaded.instance, options.session,
                                                            scheduled.events, frames, sink, progress);
#else
    host::RenderOutcome outcome =
        host::renderSession(*loaded.instance, options.session, scheduled.events, frames, sink, progress);
#endif
    // Clears the bar before an error or the summary is printed, so that neither lands on the same
    // line.
    bar.finish();
    if (!outcome.ok) return fail(outcome.error);
    if (!wav.finish(error)) return fail(error);
    if (!options.rawFile.empty() && !raw.finish(error)) return fail(error);
    // Set only after both writers have finished, since finishing can fail too.
    outputs.keep = true;

    const double rate = options.session.sampleRate;
    std::string summary =
        "rendered " + options.outFile + ": " + host::formatFixed(frames / rate, 3) + " s (" +
        host::formatInt(static_cast<std::int64_t>(frames)) + " frames at " +
        host::formatInt(options.session.sampleRate) + " Hz, " + host::formatInt(channels) + " channels, " +
        host::formatInt(static_cast<std::int64_t>(scheduled.events.size())) + " events); peak";
    float overall = 0;
    for (std::size_t c = 0; c < outcome.peaks.size(); ++c) {
        summary += (c == 0 ? " " : ", ") + std::string("ch") +
                   host::formatInt(static_cast<std::int64_t>(c) + 1) + " " +
                   host::formatFloat(outcome.peaks[c]) + " (" + host::formatDecibels(outcome.peaks[c]) +
                   " dBFS)";
        // The overall peak is the highest channel peak, not a sum: peaks of 0.5 and 0.25 give 0.5.
        if (outcome.peaks[c] > overall) overall = outcome.peaks[c];
    }
    summary += "; overall " + host::formatDecibels(overall) + " dBFS";
    if (outcome.nonFiniteSamples > 0)
        summary += "; " + host::formatInt(static_cast<std::int64_t>(outcome.nonFiniteSamples)) +
                   " samples not finite";
    summary += "\n";
    // The log exists only for a VST 2 instance; for an LV2 bundle loaded.instance is null and the
    // option adds nothing.
    if (options.hostLog && loaded.instance) summary += describeHostLog(loaded.instance->host());
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    // A summary that cannot be flushed makes the command fail, though the rendered files are kept.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace tool
