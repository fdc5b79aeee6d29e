// The main window: its OpenGL context, the frame loop, and the state the
// window's handlers share for the whole run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mesh/Mesh.h"
#include "platform/forms.h"
#include "texture/TextureGL.h"

class TfrmGL : public platform::TForm {
public:
    TfrmGL();
    ~TfrmGL() override;

    void FormCreate();
    void FormDestroy();
    void PaintFrame();
    void FormKeyDown(platform::WORD& key, platform::TShiftState shift);
    void FormMouseDown(platform::TMouseButton button, platform::TShiftState shift, int x, int y);
    void FormMouseMove(platform::TShiftState shift, int x, int y);
    void FormMouseUp(platform::TMouseButton button, platform::TShiftState shift, int x, int y);

    // The menu bar: six commands on the bar itself, no drop-downs.
    platform::TMainMenu MainMenu1;
    platform::TMenuItem Wireframe1;
    platform::TMenuItem NSmooth;
    platform::TMenuItem pe;
    platform::TMenuItem N21;
    platform::TMenuItem Dshebnmntrcnehs1;
    platform::TMenuItem N2;
    void Wireframe1Click();
    void NSmoothClick();
    void peClick();
    void N21Click();
    void Dshebnmntrcnehs1Click();
    void N2Click();

private:
    void ConfigurePixelFormat();
    void InitRenderState();
    void MeterFrame();

    platform::HDC DeviceContext = nullptr;
    platform::HGLRC RenderContext = nullptr;
    std::int32_t Dragging = 0;
};

extern TfrmGL* frmGL;
extern std::unique_ptr<TGLMesh1> TheMesh;
extern std::unique_ptr<TTextureGL> Texture1;  // from "textyr1.bmp"
extern std::unique_ptr<TTextureGL> Texture2;  // from "textyr2.bmp"
extern float SpinAngle;  // degrees about the model's Z axis
extern float TiltAngle;  // degrees about the model's Y axis
extern std::int32_t LastX;
extern std::int32_t LastY;
// The frame-rate meter: tick times in milliseconds and the rate last shown.
extern double LastFrameTime;
extern double LastCaptionTime;
extern std::string FpsText;
// The meter's tick source, GetTickCount unless a test drives it.
extern platform::DWORD (*FrameClock)();
