#include <gtest/gtest.h>

#include "platform/forms.h"

using namespace platform;

namespace {

TEST(TitleFromFileName, DropsDirectoryAndExtensionAndLowersTheRest) {
    EXPECT_EQ(TitleFromFileName("/usr/local/bin/spinview"), "spinview");
    EXPECT_EQ(TitleFromFileName("C:\\Program Files\\SpinView.EXE"), "Spinview");
    EXPECT_EQ(TitleFromFileName("dir.d/mY.Viewer.exe"), "my");
    EXPECT_EQ(TitleFromFileName("x"), "x");
}

TEST(ScaleToTextHeight, EnlargesInProportion) {
    EXPECT_EQ(ScaleToTextHeight(632, 13), 632);
    EXPECT_EQ(ScaleToTextHeight(434, 13), 434);
    EXPECT_EQ(ScaleToTextHeight(632, 16), 778);
    EXPECT_EQ(ScaleToTextHeight(434, 26), 868);
}

}  // namespace
