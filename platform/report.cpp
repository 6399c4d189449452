/*
 * Delivers a message through the first outlet that applies: the installed sink, a Windows message
 * box, or standard error.
 */
#include "platform/report.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {
namespace {
std::atomic<ReportSink> reportSink{nullptr};
}

void setReportSink(ReportSink sink) { reportSink.store(sink); }

void showReport(const char* text, const char* caption) {
    // Loaded once, so the pointer tested is the pointer called even if another thread swaps the
    // sink meanwhile.
    if (ReportSink sink = reportSink.load()) {
        sink(text, caption);
        return;
    }
#ifdef _WIN32
    if (std::getenv(kReportToStderrVariable) == nullptr) {
        MessageBoxA(nullptr, text, caption, MB_OK);
        return;
    }
#endif
    std::fprintf(stderr, "Varnoxel: %s: %s\n", caption, text);
    std::fflush(stderr);
}

}  // namespace platform
