/*
 * Checks reports sent to a sink or to standard error, an object allocation that reports its
 * failure and ends the process, and the path of the file holding the code, compared with what
 * Linux gives for the running program.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/module_path.h"
#include "platform/out_of_memory.h"
#include "platform/report.h"

namespace {

std::string captured;

// Puts the caption before the text, the reverse of the argument order, with a bar between them.
void capture(const char* text, const char* caption) { captured = std::string(caption) + "|" + text; }

TEST(Reports, SinkReceivesTextAndCaption) {
    platform::setReportSink(capture);
    platform::showReport("Out of Memory ??", "AddEvNode - Not Enough Nodes");
    // The next test needs standard error back as the target.
    platform::setReportSink(nullptr);
    EXPECT_EQ(captured, "AddEvNode - Not Enough Nodes|Out of Memory ??");
}

TEST(Reports, WithoutSinkALineGoesToStandardError) {
    testing::internal::CaptureStderr();
    platform::showReport("text", "Caption");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Varnoxel: Caption: text\n");
}

// Stays one byte large: the test passes the huge size to the inherited operator new itself.
struct Huge : platform::ReportsOutOfMemory {
    char bytes[1];
};

TEST(OutOfMemoryDeathTest, FailedObjectCreationReportsAndEnds) {
    // Only the plug-in's own objects report; the process-wide handler of a
    // host is left alone on Linux.
    EXPECT_DEATH(
        {
            void* p = Huge::operator new(static_cast<std::size_t>(PTRDIFF_MAX));
            std::printf("%p", p);
        },
        "Varnoxel: Unknown Location: \"new\" operator failed");
    EXPECT_EQ(std::get_new_handler(), nullptr);
}

TEST(ModulePath, NamesTheFileThatHoldsTheCode) {
    char path[PATH_MAX];
    ASSERT_TRUE(platform::moduleFilePath(path, sizeof path));
    char self[PATH_MAX] = {};
    // readlink writes no closing zero; the zeroed array and the byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The library is linked statically into this test, so its file is the test's.
    EXPECT_STREQ(path, self);
}

TEST(ModulePath, BufferTooSmallGivesAnEmptyPath) {
    char path[4] = "xyz";
    // Four bytes hold three characters and the closing zero, too few for the path.
    EXPECT_FALSE(platform::moduleFilePath(path, sizeof path));
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(platform::moduleFilePath(path, 0));
}

}  // namespace
