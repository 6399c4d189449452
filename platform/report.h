// User-facing failure reports: a modal box on Windows, a line on standard
// error on Linux. Tests install a sink to capture them.
#pragma once

namespace platform {

void showReport(const char* text, const char* caption);

// A sink replaces the default presentation for the whole process (tests).
using ReportSink = void (*)(const char* text, const char* caption);
void setReportSink(ReportSink sink);

// Set to any value, reports go to standard error instead of a box on every
// platform, so that an unattended run never waits for a click.
constexpr const char* kReportToStderrVariable = "VARNOXEL_REPORT_STDERR";

}  // namespace platform
