/*
 * Checks how the analyser and the test index form a path: the analyser decides directory and
 * extension, the index decides the file name, and index 0 means DNR for both.
 */
#include "core/documents.h"

#include <gtest/gtest.h>

namespace velmor8::core {
namespace {

TEST(Documents, TestFilesByAnalyser) {
    EXPECT_EQ(ApTestFile(0, Analyser::Ap2322), "at2_files/Velmor_DNR.at2");
    EXPECT_EQ(ApTestFile(0, Analyser::Ap2722), "at27_files/Velmor_DNR.at27");
    EXPECT_EQ(ApTestFile(6, Analyser::Ap2722), "at27_files/Velmor_THD.at27");
    for (int test = 0; test < 7; ++test) {
        EXPECT_TRUE(ApTestFile(test, Analyser::Ap2322).ends_with(".at2"));
        EXPECT_TRUE(ApTestFile(test, Analyser::Ap2722).starts_with("at27_files/Velmor_"));
    }
}

}  // namespace
}  // namespace velmor8::core
