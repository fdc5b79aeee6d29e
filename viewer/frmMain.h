// The main window: its OpenGL context, the frame loop, and the state the
// window's handlers share for the whole run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mesh/Mesh.h"
#include "platform/forms.h"

class TfrmGL : public platform::TForm {
public:
    TfrmGL();
    ~TfrmGL() override;

    void FormCreate();
    void FormDestroy();
    void PaintFrame();

private:
    void ConfigurePixelFormat();
    void InitRenderState();

    platform::HDC DeviceContext = nullptr;
    platform::HGLRC RenderContext = nullptr;
    std::int32_t Dragging = 0;
};

extern TfrmGL* frmGL;
extern std::unique_ptr<TGLMesh1> TheMesh;
extern float SpinAngle;  // degrees about the model's Z axis
extern float TiltAngle;  // degrees about the model's Y axis
extern std::int32_t LastX;
extern std::int32_t LastY;
