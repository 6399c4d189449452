/*
 * Plays a plug-in live as a JACK client until a signal, a closed window, the end of the duration
 * or the loss of the server stops it. runPlay first blocks the stop signals, loads the plug-in and
 * any effect, opens the client, starts the sessions at the server's rate and period, and then
 * opens the editor and starts the callbacks. The main thread then polls for reasons to stop and
 * services the player's setup and the editor, while the audio runs on JACK's own thread. Teardown
 * closes the editor, stops the client, and suspends and closes the plug-ins before the statistics
 * are turned into the closing lines.
 */
#include "host/tool/play_command.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "host/editor_window.h"
#include "host/realtime_audit.h"
#include "host/snapshot.h"
#include "host/text_format.h"
#include "host/tool/effect_chain.h"
#include "host/tool/jack_player.h"
#include "host/tool/plugin_loader.h"

namespace tool {
namespace {

// Without an editor the main thread looks at the setup mailbox, the signals
// and the clock this often, as idleEditor does with one.
constexpr auto kPollPause = std::chrono::milliseconds(10);

// Written by the handler and read by the play loop. volatile sig_atomic_t is the type that C and
// C++ let a handler store to, and zero means that no signal has come.
volatile sig_atomic_t stopSignal = 0;
void onStopSignal(int signal) { stopSignal = signal; }

// Returns the exit code, so that a caller can report and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "varnoxel-host: %s\n", message.c_str());
    return 1;
}

// The flush matters when stdout is a pipe or a file, which is fully buffered: without it a reader
// would see nothing until the session ends.
void say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Takes a fraction of one: 0.125 gives "12.5 %".
std::string percent(double share) { return host::formatFixed(share * 100.0, 1) + " %"; }

// The peak is the highest of all outputs. The time comes from the frames played and not from the
// clock: 480000 frames at 48000 Hz give 10.000 s. The rate must not be zero.
std::string summaryLine(const PlayStatistics& s, std::uint32_t rate) {
    float peak = 0;
    for (float p : s.peaks) peak = p > peak ? p : peak;
    std::string line = "played " + host::formatFixed(static_cast<double>(s.frames) / rate, 3) + " s (" +
                       host::formatInt(static_cast<std::int64_t>(s.frames)) + " frames, " +
                       host::formatInt(static_cast<std::int64_t>(s.periods)) + " periods at " +
                       host::formatInt(rate) + " Hz), " +
                       host::formatInt(static_cast<std::int64_t>(s.xruns)) + " xruns, " +
                       host::formatInt(static_cast<std::int64_t>(s.midiEvents)) + " MIDI events; peak " +
                       host::formatFloat(peak) + " (" + host::formatDecibels(peak) + " dBFS)";
    if (s.eventsNotPassed > 0)
        line += "; " + host::formatInt(static_cast<std::int64_t>(s.eventsNotPassed)) +
                " MIDI events not passed on";
    if (s.nonFiniteSamples > 0)
        line += "; " + host::formatInt(static_cast<std::int64_t>(s.nonFiniteSamples)) + " samples not finite";
    return line;
}

// A count that could not be taken is named as such and not shown as zero: locks when the audit
// does not count them, system calls when some periods ran untrapped.
std::string auditLine(const PlayStatistics& s) {
    std::string line =
        "audio thread: " + host::formatInt(static_cast<std::int64_t>(s.heapCalls)) + " heap calls, ";
    line += host::audit::locksCounted() ? host::formatInt(static_cast<std::int64_t>(s.locks)) + " locks, "
                                        : "locks not counted, ";
    if (s.untrappedPeriods > 0)
        line += "system calls not trapped in " +
                host::formatInt(static_cast<std::int64_t>(s.untrappedPeriods)) + " periods";
    else
        line += host::formatInt(static_cast<std::int64_t>(s.systemCalls)) + " system calls";
    // A negative number means that no first system call was recorded.
    if (s.firstSystemCall >= 0) line += " (the first: number " + host::formatInt(s.firstSystemCall) + ")";
    return line + " in " + host::formatInt(static_cast<std::int64_t>(s.periods)) + " periods";
}

}  // namespace

// Returns 0 when the session ends by signal, window or duration, and 1 when the setup fails or the
// JACK server goes away.
int runPlay(const ToolOptions& options) {
    const bool verbose = options.verbose;
    auto note = [&](const std::string& line) {
        if (verbose) say("play: " + line);
    };

    // The signals wait until the client runs, and never reach JACK's threads,
    // which start meanwhile and keep this mask: a handler run on the
    // real-time thread would count as its own system calls.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // From here a Ctrl-C stays pending during loading and setup. It is delivered at the unblock
    // below, and the loop then ends on its first pass.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    LoadedPlugin loaded;
    std::string error;
    if (!loadPlugin(options.plugin, options.configFile, loaded, error)) return fail(error);
    host::PluginInstance& plugin = *loaded.instance;
    if (plugin.effect()->numOutputs == 0) return fail("the plug-in has no outputs");
    LoadedPlugin chained;
    if (!options.effect.empty() && !loadEffect(options.effect, chained, error)) return fail(error);
    // Null without an effect, so the steps below test it before they use it.
    host::PluginInstance* const effect = chained.instance.get();

    // Declared after both plug-ins, so that an early return destroys the player before the
    // instances it was given.
    JackPlayer player;
    const bool exactName = !options.clientName.empty();
    if (!player.open(exactName ? options.clientName : "varnoxel", exactName, verbose, error))
        return fail(error);
    // The server dictates rate and period, so the client must be open before a session can start.
    // They replace what the copied options hold.
    const std::uint32_t rate = player.sampleRate();
    host::SessionSettings session = options.session;
    session.sampleRate = rate;
    session.blockSize = static_cast<VstInt32>(player.bufferSize());
    if (error = host::startSession(plugin, session); !error.empty()) return fail(error);
    plugin.setRenderLevel(host::kProcessLevelRealtime);
    if (effect) {
        // The effect gets only the rate and the block size; the other session options are meant
        // for the plug-in being played.
        host::SessionSettings effectSession;
        effectSession.sampleRate = session.sampleRate;
        effectSession.blockSize = session.blockSize;
        host::startSession(*effect, effectSession);
        effect->setRenderLevel(host::kProcessLevelRealtime);
    }

    std::unique_ptr<host::EditorWindow> window;
    int width = 0, height = 0;
    if (options.editor && !host::editorSize(plugin, width, height)) {
        // A missing editor is no failure, and the plug-in plays without one. A window that cannot
        // be created does end the command.
        note("the plug-in has no editor");
    } else if (options.editor) {
        window = host::EditorWindow::create(width, height, error, player.clientName());
        if (!window) return fail(error + "; --no-editor plays without the editor");
    }
    if (!player.prepare(plugin, error, effect)) return fail(error);
    if (window) plugin.dispatch(effEditOpen, 0, 0, window->parentHandle());
    if (!player.start(error)) {
        // The editor has to let go of the window before the return destroys it.
        if (window) plugin.dispatch(effEditClose);
        return fail(error);
    }
    pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);

    say("playing " + host::quoteText(plugin.effectName()) + " as JACK client " +
        host::quoteText(player.clientName()) + " (" + host::formatInt(rate) + " Hz, " +
        host::formatInt(player.bufferSize()) + " frames a period); Ctrl-C " +
        (window ? "or closing the window " : "") + "ends it");
    // Live, the effect's latency is the listener's to bear; it is told.
    if (effect) say(effectLine(effect->effectName(), effect->effect()->initialDelay, rate, false));
    if (verbose) {
        std::string ports;
        for (const std::string& p : player.portNames()) ports += (ports.empty() ? "" : ", ") + p;
        note("ports " + ports);
    }
    if (options.connect)
        for (const std::string& line : player.connectToSystem()) {
            // A connection that fails is reported even without --verbose but does not end the
            // session.
            if (line.starts_with("cannot"))
                std::fprintf(stderr, "varnoxel-host: %s\n", line.c_str());
            else
                note(line);
        }

    // The log of the plug-in's calls from the main thread is read as it
    // comes and not kept, however long the session: with --verbose each of
    // the editor's gestures is told once it ends.
    plugin.host().takeCalls();
    // Runs on each pass even without --verbose, because taking the calls is what empties the log.
    // The index is checked before it reaches getParameter, and the value told is the one the
    // parameter has now.
    auto readCalls = [&] {
        for (const host::HostCall& call : plugin.host().takeCalls())
            if (call.opcode == audioMasterEndEdit && call.index >= 0 &&
                call.index < plugin.effect()->numParams)
                note("the editor changed parameter " + host::formatInt(call.index) + " to " +
                     host::formatFloat(plugin.getParameter(call.index)));
    };

    // The steady clock keeps the duration right when the system time is changed.
    const auto begin = std::chrono::steady_clock::now();
    const auto duration = std::chrono::duration<double>(options.durationSeconds);
    std::string why;
    std::string goneReason;
    bool serverGone = false;
    for (;;) {
        // The order decides which reason is told when several hold at once. A signal seen in the
        // same pass as the loss of the server still counts as a normal end with exit code 0.
        if (stopSignal != 0) {
            why = stopSignal == SIGINT ? "stopped by SIGINT" : "stopped by SIGTERM";
            break;
        }
        if (window && window->closeRequested()) {
            why = "the window was closed";
            break;
        }
        // A duration of zero or less sets no limit.
        if (options.durationSeconds > 0 && std::chrono::steady_clock::now() - begin >= duration) {
            why = "the duration is over";
            break;
        }
        if (player.serverGone(goneReason)) {
            serverGone = true;
            why = "the JACK server stopped";
            break;
        }
        if (const std::string change = player.serviceSetup(); !change.empty()) note(change);
        if (window)
            host::idleEditor(plugin, *window);
        else
            std::this_thread::sleep_for(kPollPause);
        readCalls();
    }

    // Kept for the closing note, since the window is gone by then.
    const bool hadEditor = window != nullptr;
    if (window) {
        // The editor closes while its parent window still exists; the messages this leaves are
        // handled before the window goes.
        plugin.dispatch(effEditClose);
        window->pumpMessages();
        window.reset();
    }
    // The client stops first, so that no callback can run a plug-in that is being suspended or
    // closed.
    player.stop();
    plugin.suspend();
    plugin.close();
    if (effect) {
        effect->suspend();
        effect->close();
    }
    // Read after the stop, when the figures no longer change, and before the client closes.
    const PlayStatistics s = player.statistics();
    player.close();
    note(why + (hadEditor ? ": editor closed," : ":") + " client deactivated, plug-in suspended and closed");

    if (verbose) {
        note("first period at JACK frame " + host::formatInt(s.firstFrame) + ", " +
             host::formatInt(static_cast<std::int64_t>(s.frameGaps)) + " frame gaps, " +
             host::formatInt(static_cast<std::int64_t>(s.silentPeriods)) + " silent periods");
        // The callback loads are fractions that percent() scales, while JACK's own load already is
        // a percentage.
        note("callback load mean " + percent(s.meanLoad) + ", max " + percent(s.maxLoad) +
             " of the period; JACK DSP load " + host::formatFixed(s.jackLoad, 1) + " %");
        note(auditLine(s));
    } else if (s.heapCalls || s.locks || s.systemCalls) {
        // Without --verbose the audit stays quiet unless it counted something on the audio thread.
        std::fprintf(stderr, "varnoxel-host: %s\n", auditLine(s).c_str());
    }
    say(summaryLine(s, rate));
    // The summary is printed before this, so a session cut short still tells what was played.
    if (serverGone) return fail("the JACK server stopped" + (goneReason.empty() ? "" : ": " + goneReason));
    return 0;
}

}  // namespace tool
