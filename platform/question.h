// A modal question with the answers Yes, No and Cancel and a warning icon: a
// box on Windows; elsewhere, or with VARNOXEL_REPORT_STDERR set, a line on
// standard error and the answer Yes, so that an unattended run never waits.
// Tests install a sink that answers.
#pragma once

namespace platform {

enum class Answer { yes, no, cancel };

Answer askYesNoCancel(const char* text, const char* caption);

using QuestionSink = Answer (*)(const char* text, const char* caption);
void setQuestionSink(QuestionSink sink);

}  // namespace platform
