// The menu's toggles, on a main form that never opens its window.
#include <gtest/gtest.h>

#include "platform/gl.h"
#include "viewer/frmMain.h"

namespace {

TEST(Menu, BarHoldsTheSixCommandsInOrder) {
    TfrmGL form;
    // Compares addresses: the form's menu must be its own MainMenu1 object, not merely one with
    // equal items.
    ASSERT_EQ(form.Menu, &form.MainMenu1);
    std::vector<std::string> captions;
    for (const platform::TMenuItem* item : form.MainMenu1.Items) captions.push_back(item->Caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Wireframe", "Сгладить", "Текстура №1", "Текстура №2",
                                                  "Вырубить текстуры", "Выход"}));
}

TEST(Menu, WireframeSwitchesBetweenTrianglesAndOutlinesOnly) {
    TfrmGL form;
    TheMesh = std::make_unique<TGLMesh1>();
    // Each pair is clicked twice, so the second click must undo the first. Modes other than
    // GL_TRIANGLES and GL_LINE_LOOP have to pass through both clicks unchanged: 0 stays 0 and
    // GL_QUADS stays GL_QUADS.
    for (const auto& [before, after] : {std::pair<std::uint32_t, std::uint32_t>{GL_TRIANGLES, GL_LINE_LOOP},
                                        {GL_LINE_LOOP, GL_TRIANGLES},
                                        {0, 0},
                                        {GL_QUADS, GL_QUADS}}) {
        TheMesh->Mode = before;
        form.Wireframe1.OnClick();
        EXPECT_EQ(TheMesh->Mode, after) << before;
        form.Wireframe1.OnClick();
        EXPECT_EQ(TheMesh->Mode, before) << before;
    }
    // TheMesh is a global that outlives the form, so it is emptied here to keep this mesh from
    // reaching later tests in the same process.
    TheMesh.reset();
}

TEST(Menu, SmoothAlternatesBetweenFlatAndSmooth) {
    TfrmGL form;
    TheMesh = std::make_unique<TGLMesh1>();
    form.NSmooth.OnClick();
    EXPECT_EQ(TheMesh->Smooth, 1);
    form.NSmooth.OnClick();
    EXPECT_EQ(TheMesh->Smooth, 0);
    TheMesh.reset();
}

TEST(Menu, ShadingCommandsWithoutAMeshDoNothing) {
    TfrmGL form;
    // Emptied explicitly, so that the result does not depend on which tests ran before.
    TheMesh.reset();
    EXPECT_NO_THROW(form.NSmooth.OnClick());
    EXPECT_NO_THROW(form.Wireframe1.OnClick());
    EXPECT_EQ(TheMesh, nullptr);
}

}  // namespace
