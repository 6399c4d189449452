/*
 * Turns flags raised on the audio thread into message boxes.
 */
#include "adapter/deferred_reports.h"

#include "platform/report.h"

void DeferredReports::showDue() {
    // By OrganReport.
    static constexpr struct {
        const char* text;
        const char* caption;
    } kReports[kKinds] = {
        {"Out of Memory ??", "AddEvNode - Not Enough Nodes"},
        {"MIDI Note to unused channel??", "processEvents"},
    };
    // Each flag is cleared before its box opens, so a report recorded meanwhile stays due for the
    // next call.
    for (int kind = 0; kind < kKinds; ++kind)
        if (due[kind].exchange(false, std::memory_order_relaxed))
            platform::showReport(kReports[kind].text, kReports[kind].caption);
}
