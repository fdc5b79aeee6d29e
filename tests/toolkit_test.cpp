/*
 * Checks the small calculations behind forms and menus: window titles, sizes scaled to the text
 * height, and access keys. AccessKeyPositions chooses a key for each caption, and
 * MarkedMenuCaption takes such a position and puts the ampersand there. Positions count UTF-8
 * bytes, not letters, and npos means no key.
 */
#include <gtest/gtest.h>

#include "common/backend.h"
#include "platform/forms.h"

using namespace platform;

namespace {

TEST(TitleFromFileName, DropsDirectoryAndExtensionAndLowersTheRest) {
    EXPECT_EQ(TitleFromFileName("/usr/local/bin/spinview"), "spinview");
    EXPECT_EQ(TitleFromFileName("C:\\Program Files\\SpinView.EXE"), "Spinview");
    // The name is cut at its first dot, not its last, and the first letter keeps its case.
    EXPECT_EQ(TitleFromFileName("dir.d/mY.Viewer.exe"), "my");
    EXPECT_EQ(TitleFromFileName("x"), "x");
}

TEST(ScaleToTextHeight, EnlargesInProportion) {
    EXPECT_EQ(ScaleToTextHeight(632, 13), 632);
    EXPECT_EQ(ScaleToTextHeight(434, 13), 434);
    // 632 * 16 / 13 is 777.8, rounded to the nearest whole number; a height of 13 leaves sizes
    // unchanged.
    EXPECT_EQ(ScaleToTextHeight(632, 16), 778);
    EXPECT_EQ(ScaleToTextHeight(434, 26), 868);
}

TEST(AccessKeyPositions, TakesTheFirstAsciiLetterOrDigitNotYetUsed) {
    constexpr std::size_t none = std::string::npos;
    struct Case {
        std::vector<std::string> captions;
        std::vector<std::size_t> keys;
    };
    const Case cases[] = {
        // The main menu: W, 1 and 2; the Cyrillic captions hold no key (№ is not one either).
        {{"Wireframe", "Сгладить", "Текстура №1", "Текстура №2", "Вырубить текстуры", "Выход"},
         {0, none, 20, 20, none, none}},
        // Upper and lower case are the same key.
        {{"File", "find", "FIX"}, {0, 1, 2}},
        {{"ab", "AB", "ba"}, {0, 1, none}},
        {{"", " &-", "x"}, {none, none, 0}},
        {{"9 lives", "99"}, {0, none}},
    };
    for (const Case& c : cases) EXPECT_EQ(AccessKeyPositions(c.captions), c.keys) << c.captions[0];
}

TEST(MarkedMenuCaption, MarksTheAccessKeyAndDoublesLiteralAmpersands) {
    EXPECT_EQ(backend::MarkedMenuCaption("Wireframe", 0), "&Wireframe");
    // Eight Cyrillic letters take 16 bytes, the space one and № three, so the digit is at byte 20.
    EXPECT_EQ(backend::MarkedMenuCaption("Текстура №1", 20), "Текстура №&1");
    EXPECT_EQ(backend::MarkedMenuCaption("Salt & Pepper", 0), "&Salt && Pepper");
    EXPECT_EQ(backend::MarkedMenuCaption("Выход", std::string::npos), "Выход");
}

}  // namespace
