/*
 * Turns the command line into a set of checks, loads the plug-in once and runs the checks one
 * after another, counting their outcomes for the exit status. On Linux a check normally runs in a
 * forked child that inherits the loaded target, prints its own result and hands its outcome back
 * as an exit code; the parent prints only when the child dies, hangs or is lost. Elsewhere, or
 * with --no-fork, the check runs in this process. A sanitizer report reaches the running check
 * through a static buffer that is read once the check has finished.
 */
#include "host/validate/validate_command.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/text_format.h"
#include "host/validate/check.h"

#ifdef __linux__
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#ifdef __linux__
namespace {
// The first report summary of a sanitizer in this process, if any.
char sanitizerSummary[512] = {};
}  // namespace

// Called by the address, thread and undefined-behaviour sanitizers with the
// summary of each report, in place of printing it: a report during a check
// fails that check even when the sanitizer lets the process go on.
extern "C" __attribute__((visibility("default"))) void __sanitizer_report_error_summary(const char* summary) {
    // A zero first byte marks the buffer as unused, so the first summary stays and later ones are
    // only printed. Longer text is cut to 511 characters and its zero.
    if (sanitizerSummary[0] == 0) std::snprintf(sanitizerSummary, sizeof sanitizerSummary, "%s", summary);
    std::fprintf(stderr, "%s\n", summary);
}
#endif

namespace validate {

const char* const kValidateUsage =
    "  varnoxel-host validate PLUGIN [--level 1..10] [--seed N] [--minutes M] [--only NAME]...\n"
    "                     [--list] [--no-fork]\n";

namespace {

struct Options {
    std::string plugin;
    int level = 5;
    std::uint64_t seed = 1;
    double minutes = 0;
    std::vector<std::string> only;
    bool list = false;
    bool fork = true;
};

int usageError(const std::string& message) {
    std::fprintf(stderr, "varnoxel-host: %s\n\nusage:\n%s", message.c_str(), kValidateUsage);
    return 2;
}

bool knownCheck(std::string_view name) {
    for (const Check& c : allChecks())
        if (name == c.name) return true;
    return false;
}

// Returns 0 when the options are usable, otherwise the exit status from usageError. The plug-in is
// accepted only as the first argument after the command; a bare word further on is reported as an
// unknown option.
int parse(int argc, char** argv, Options& o) {
    int i = 2;
    if (i < argc && !std::string_view(argv[i]).starts_with("--")) o.plugin = argv[i++];
    for (; i < argc; ++i) {
        std::string_view option = argv[i];
        // Takes the argument after the option and moves i onto it, so that the loop does not read
        // it again as an option. False when the option came last.
        auto value = [&](std::string_view& text) {
            if (i + 1 >= argc) return false;
            text = argv[++i];
            return true;
        };
        std::string_view text;
        std::int64_t n = 0;
        double d = 0;
        if (option == "--level") {
            if (!value(text) || !host::parseInt(text, n) || n < 1 || n > 10)
                return usageError("--level needs a number from 1 to 10");
            o.level = static_cast<int>(n);
        } else if (option == "--seed") {
            if (!value(text) || !host::parseInt(text, n) || n < 0) return usageError("--seed needs a number");
            o.seed = static_cast<std::uint64_t>(n);
        } else if (option == "--minutes") {
            // Written as a negated range so that NaN, for which both comparisons are false, is
            // refused as well.
            if (!value(text) || !host::parseDouble(text, d) || !(d >= 0 && d <= 24 * 60))
                return usageError("--minutes needs a number of minutes");
            o.minutes = d;
        } else if (option == "--only") {
            if (!value(text)) return usageError("--only needs a check name");
            if (!knownCheck(text))
                return usageError("no check named \"" + std::string(text) + "\" (see --list)");
            o.only.emplace_back(text);
        } else if (option == "--list") {
            o.list = true;
        } else if (option == "--no-fork") {
            o.fork = false;
        } else {
            return usageError("unknown option " + std::string(option) + " for validate");
        }
    }
    // Tested after the loop because --list, which needs no plug-in, may stand anywhere.
    if (o.plugin.empty() && !o.list) return usageError("no plug-in given");
    return 0;
}

const char* outcomeWord(Outcome o) {
    switch (o) {
        case Outcome::Passed:
            return "PASS";
        case Outcome::Failed:
            return "FAIL";
        case Outcome::Skipped:
            return "SKIP";
        case Outcome::Inconclusive:
            return "INFO";
    }
    return "?";
}

// Runs one check and prints its block of lines.
Outcome runHere(const Target& target, const Check& check, const Options& o, double budget) {
    CheckContext context(target, o.seed, check.name, budget);
    const auto start = std::chrono::steady_clock::now();
    check.run(context);
#if defined(__SANITIZE_ADDRESS__)
    // A check's process ends without the leak check that normally runs at
    // exit, so it is done here: what the plug-in's instances left behind.
    __lsan_do_recoverable_leak_check();
#endif
#ifdef __linux__
    // Has to come after the check and the leak check, whose reports it picks up, and before the
    // outcome is read, or the failure would not count.
    if (sanitizerSummary[0] != 0) context.fail(std::string("the sanitizer reported: ") + sanitizerSummary);
#endif
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Outcome outcome = context.outcome();
    std::string line = std::string(outcomeWord(outcome)) + " " + check.name + " (level " +
                       std::to_string(check.level) + ", " + host::formatFixed(seconds, 2) + " s)";
    const std::string summary = context.summary();
    if (!summary.empty()) line += ": " + summary;
    std::printf("%s\n", line.c_str());
    for (const std::string& l : context.lines()) std::printf("%s\n", l.c_str());
    if (outcome == Outcome::Failed)
        std::printf("    reproduce: --seed %llu --only %s\n", static_cast<unsigned long long>(o.seed),
                    check.name);
    std::fflush(stdout);
    return outcome;
}

#ifdef __linux__
// A check runs in a child process, so that a plug-in that crashes or hangs
// fails that check and the run goes on.
Outcome runForked(const Target& target, const Check& check, const Options& o, double budget) {
    // Text still buffered at the fork would exist in both processes and be printed twice, since
    // the child flushes stdout too.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    // Without a child the check still runs, only without protection from a crash or hang.
    if (child < 0) return runHere(target, check, o, budget);
    if (child == 0) {
        const Outcome outcome = runHere(target, check, o, budget);
        // The outcome travels as an exit code from 10 up, so a plug-in that calls exit(0) is not
        // mistaken for a pass. _Exit skips exit handlers and static destructors inherited from the
        // parent, and it need not flush stdout because runHere already has.
        std::_Exit(10 + static_cast<int>(outcome));
    }
    // 15 minutes plus twice the check's budget: a budget of 30 s gives 960 s. With no --minutes
    // the budget is 0 and the limit is 900 s.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(900) +
                       std::chrono::duration<double>(budget * 2);
    int status = 0;
    for (;;) {
        // WNOHANG makes this a poll: 0 means the child is still running, and the loop then looks
        // at the clock and sleeps 5 ms. A blocking wait could not enforce the limit.
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        // An interrupted call is simply tried again; other errors mean that the child's status can
        // no longer be had.
        if (done < 0 && errno != EINTR) {
            std::printf("FAIL %s (level %d): lost the check's process\n", check.name, check.level);
            return Outcome::Failed;
        }
        // The blocking waitpid after the kill collects the child, which would otherwise remain as
        // a zombie for the rest of the run.
        if (std::chrono::steady_clock::now() > limit) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            std::printf("FAIL %s (level %d): still running after the time limit; stopped\n", check.name,
                        check.level);
            std::fflush(stdout);
            return Outcome::Failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The four outcomes take the codes 10 to 13. Another code or a signal means that runHere did
    // not get to its end, so the check fails below. A new Outcome value needs this range widened.
    if (WIFEXITED(status) && WEXITSTATUS(status) >= 10 && WEXITSTATUS(status) <= 13)
        return static_cast<Outcome>(WEXITSTATUS(status) - 10);
    if (WIFSIGNALED(status))
        std::printf("FAIL %s (level %d): the process ended on signal %d (%s)\n", check.name, check.level,
                    WTERMSIG(status), strsignal(WTERMSIG(status)));
    else  // a sanitizer's report, or an exit inside the plug-in
        std::printf("FAIL %s (level %d): the process ended with status %d\n", check.name, check.level,
                    WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::printf("    reproduce: --seed %llu --only %s\n", static_cast<unsigned long long>(o.seed),
                check.name);
    std::fflush(stdout);
    return Outcome::Failed;
}
#endif

}  // namespace

int runValidate(int argc, char** argv) {
    Options o;
    if (int status = parse(argc, argv, o); status != 0) return status;
    if (o.list) {
        for (const Check& c : allChecks()) std::printf("%-16s level %2d  %s\n", c.name, c.level, c.what);
        return 0;
    }
    // Plug-ins of this project report trouble in a message box on Windows
    // unless told otherwise; an unattended run must not wait on one.
#ifdef _WIN32
    _putenv("VARNOXEL_REPORT_STDERR=1");
#else
    // The final 0 keeps a value that the user has already set.
    setenv("VARNOXEL_REPORT_STDERR", "1", 0);
#endif

    std::vector<const Check*> selected;
    for (const Check& c : allChecks()) {
        // With --only the level is ignored and the names alone decide. Going through allChecks
        // rather than the names keeps its order and runs a check once even if it is named twice.
        bool chosen = o.only.empty() ? c.level <= o.level : false;
        for (const std::string& name : o.only) chosen = chosen || name == c.name;
        if (chosen) selected.push_back(&c);
    }

    Target target;
    std::string error;
    if (!target.load(o.plugin, error)) {
        std::fprintf(stderr, "varnoxel-host: %s\n", error.c_str());
        return 1;
    }
    std::printf(
        "validate %s: \"%s\", %d parameters, %d programs, %d inputs, %d outputs%s%s; level %d, seed %llu\n",
        o.plugin.c_str(), target.name().c_str(), target.numParams(), target.numPrograms(), target.numInputs(),
        target.numOutputs(), target.isSynth() ? ", synth" : "", target.hasEditor() ? ", editor" : "", o.level,
        static_cast<unsigned long long>(o.seed));
    std::fflush(stdout);

    // The minutes are shared evenly: --minutes 10 with 20 checks gives each 30 s. The test for an
    // empty selection avoids a division by zero.
    const double budget = selected.empty() ? 0 : o.minutes * 60.0 / static_cast<double>(selected.size());
    int passed = 0, failed = 0, skipped = 0, inconclusive = 0;
    for (const Check* check : selected) {
#ifdef __linux__
        const Outcome outcome =
            o.fork ? runForked(target, *check, o, budget) : runHere(target, *check, o, budget);
#else
        const Outcome outcome = runHere(target, *check, o, budget);
#endif
        switch (outcome) {
            case Outcome::Passed:
                ++passed;
                break;
            case Outcome::Failed:
                ++failed;
                break;
            case Outcome::Skipped:
                ++skipped;
                break;
            case Outcome::Inconclusive:
                ++inconclusive;
                break;
        }
    }
    if (skipped + inconclusive > 0)
        std::printf("%d skipped, %d inconclusive (neither passed nor failed)\n", skipped, inconclusive);
    std::printf("%d passed, %d failed\n", passed, failed);
    // Skipped and inconclusive checks do not affect the exit status.
    return failed == 0 ? 0 : 1;
}

}  // namespace validate
