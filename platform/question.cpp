#include "platform/question.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/report.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {
namespace {
std::atomic<QuestionSink> questionSink{nullptr};
}

void setQuestionSink(QuestionSink sink) { questionSink.store(sink); }

Answer askYesNoCancel(const char* text, const char* caption) {
    if (QuestionSink sink = questionSink.load()) return sink(text, caption);
#ifdef _WIN32
    if (std::getenv(kReportToStderrVariable) == nullptr) {
        switch (MessageBoxA(nullptr, text, caption, MB_YESNOCANCEL | MB_ICONWARNING)) {
            case IDYES:
                return Answer::yes;
            case IDNO:
                return Answer::no;
            default:  // Cancel, or the box closed
                return Answer::cancel;
        }
    }
#endif
    // Yes keeps what the user did and still switches as the host asked.
    std::fprintf(stderr, "Varnoxel: %s: %s (answered Yes)\n", caption, text);
    std::fflush(stderr);
    return Answer::yes;
}

}  // namespace platform
