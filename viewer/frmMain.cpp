/*
 * Runs a window that draws one rotatable mesh with OpenGL. The constructor only wires up handlers;
 * FormCreate makes the context and loads the mesh and both textures, and FormDestroy takes the
 * context down. PaintFrame draws, meters and then invalidates the window, so each paint asks for
 * the next. Mouse handlers change the shared angles, and menu commands change the mesh's fields or
 * OpenGL state, which later frames pick up.
 */
#include "viewer/frmMain.h"

#include "platform/gl.h"
#include "platform/winapi.h"
#include "runtime/system.h"
#include "viewer/PointerControl.h"
#include "viewer/StatusCaption.h"

using namespace platform;

TfrmGL* frmGL = nullptr;
// Null until FormCreate reaches them, so code that can run earlier tests them first.
std::unique_ptr<TGLMesh1> TheMesh;
std::unique_ptr<TTextureGL> Texture1;
std::unique_ptr<TTextureGL> Texture2;
float SpinAngle = 0.0f;
float TiltAngle = 0.0f;
std::int32_t LastX = 0;
std::int32_t LastY = 0;
double LastFrameTime = 0;
double LastCaptionTime = 0;
std::string FpsText;
DWORD (*FrameClock)() = GetTickCount;

TfrmGL::TfrmGL() {
    ClientWidth = 632;
    ClientHeight = 434;
    BorderStyle = TBorderStyle::bsSingle;
    BorderIcons = biMinimize | biMaximize;
    Color = clBlack;
    Position = TPosition::poScreenCenter;
    Wireframe1 = {"Wireframe", [this] { Wireframe1Click(); }};
    NSmooth = {"Сгладить", [this] { NSmoothClick(); }};
    pe = {"Текстура №1", [this] { peClick(); }};
    N21 = {"Текстура №2", [this] { N21Click(); }};
    Dshebnmntrcnehs1 = {"Вырубить текстуры", [this] { Dshebnmntrcnehs1Click(); }};
    N2 = {"Выход", [this] { N2Click(); }};
    // The menu takes pointers to this form's own members and the handlers capture this, so the
    // form must stay at one address.
    MainMenu1.Items = {&Wireframe1, &NSmooth, &pe, &N21, &Dshebnmntrcnehs1, &N2};
    Menu = &MainMenu1;
    OnCreate = [this] { FormCreate(); };
    OnDestroy = [this] { FormDestroy(); };
    OnKeyDown = [this](WORD& key, TShiftState shift) { FormKeyDown(key, shift); };
    OnMouseDown = [this](TMouseButton button, TShiftState shift, int x, int y) { FormMouseDown(button, shift, x, y); };
    OnMouseMove = [this](TShiftState shift, int x, int y) { FormMouseMove(shift, x, y); };
    OnMouseUp = [this](TMouseButton button, TShiftState shift, int x, int y) { FormMouseUp(button, shift, x, y); };
    OnPaintMessage = [this] { PaintFrame(); };
}

TfrmGL::~TfrmGL() {
    // Another form may have taken over the global; then it is left alone.
    if (frmGL == this) frmGL = nullptr;
}

void TfrmGL::FormCreate() {
    DeviceContext = GetDC(Handle());
    // The device context needs its pixel format before a rendering context can be made from it,
    // and OpenGL calls need that context current.
    ConfigurePixelFormat();
    RenderContext = wglCreateContext(DeviceContext);
    wglMakeCurrent(DeviceContext, RenderContext);
    glClearColor(0, 0, 0, 1);
    Dragging = 0;
    InitRenderState();
    TheMesh = std::make_unique<TGLMesh1>();
    TheMesh->LoadFromFile("man");
    TheMesh->Mode = GL_TRIANGLES;
    Texture1 = std::make_unique<TTextureGL>();
    Texture1->LoadFromFile("textyr1.bmp");
    Texture2 = std::make_unique<TTextureGL>();
    Texture2->LoadFromFile("textyr2.bmp");
}

void TfrmGL::ConfigurePixelFormat() {
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
    const int format = ChoosePixelFormat(DeviceContext, &descriptor);
    SetPixelFormat(DeviceContext, format, &descriptor);
}

void TfrmGL::InitRenderState() {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}

void TfrmGL::PaintFrame() {
    RECT client{};
    GetClientRect(Handle(), &client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The cast keeps the fraction: 632 by 434 gives about 1.456, where integer division would give
    // 1. The model's origin, 15 units away, lies between the planes at 3 and 30.
    gluPerspective(40, static_cast<double>(w) / h, 3, 30);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -15);

    PAINTSTRUCT paint{};
    BeginPaint(Handle(), &paint);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    // The last rotation acts first on a vertex: spin, tilt, then these two fixed turns. They bring
    // the model's Z axis upright and its Y axis to the right, so spin turns about the model's
    // upright axis and tilt about the screen's horizontal.
    glRotatef(-90, 1, 0, 0);
    glRotatef(-90, 0, 0, 1);
    glRotatef(TiltAngle, 0, 1, 0);
    glRotatef(SpinAngle, 0, 0, 1);
    if (TheMesh) TheMesh->Draw();
    glPopMatrix();
    SwapBuffers(DeviceContext);
    EndPaint(Handle(), &paint);
    MeterFrame();
    // Must follow BeginPaint, which clears the update region. The zero leaves the background
    // unerased.
    InvalidateRect(Handle(), nullptr, 0);
}

// Formats and allocates only on a refresh, not on every frame.
void TfrmGL::MeterFrame() {
    double rate = 0;
    // With ticks 1016 now, 1000 at the last frame and 900 at the last caption, 116 ms have passed,
    // so the rate is 1000 / 16 = 62.5.
    if (!MeterStep(static_cast<double>(FrameClock()), LastFrameTime, LastCaptionTime, rate)) return;
    FpsText = FormatFps(rate);
    SetCaption(CaptionText(TheMesh ? TheMesh->FaceCount : 0, FpsText));
}

void TfrmGL::FormKeyDown(WORD& key, TShiftState) {
    if (key == VK_ESCAPE) Close();
}

void TfrmGL::FormMouseDown(TMouseButton button, TShiftState, int, int) {
    // The braces bind references, so the changes land in this form's Dragging and the globals.
    PointerDown({Dragging, SpinAngle, TiltAngle, LastX, LastY}, button);
}

void TfrmGL::FormMouseMove(TShiftState, int x, int y) {
    PointerMove({Dragging, SpinAngle, TiltAngle, LastX, LastY}, x, y);
}

void TfrmGL::FormMouseUp(TMouseButton, TShiftState, int, int) {
    PointerUp({Dragging, SpinAngle, TiltAngle, LastX, LastY});
}

void TfrmGL::FormDestroy() {
    if (TheMesh) TheMesh->Clear();
    // Undoes FormCreate in reverse: the context is released, then deleted, and the device context
    // goes last.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(RenderContext);
    ReleaseDC(Handle(), DeviceContext);
}

namespace {

// Texture coordinates from the normals: a reflection fixed to the viewer.
void StartSphereMapping() {
    glTexGenf(GL_S, GL_TEXTURE_GEN_MODE, static_cast<GLfloat>(GL_SPHERE_MAP));
    glTexGenf(GL_T, GL_TEXTURE_GEN_MODE, static_cast<GLfloat>(GL_SPHERE_MAP));
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

// A texture that start-up stopped before creating acts as one never
// loaded: texture name 0, which has no image.
const TTextureGL& Created(const std::unique_ptr<TTextureGL>& texture) {
    static const TTextureGL unloaded;
    return texture ? *texture : unloaded;
}

}  // namespace

void TfrmGL::Wireframe1Click() {
    if (!TheMesh) return;
    // Any other mode is left as it is.
    if (TheMesh->Mode == GL_LINE_LOOP) TheMesh->Mode = GL_TRIANGLES;
    else if (TheMesh->Mode == GL_TRIANGLES) TheMesh->Mode = GL_LINE_LOOP;
}

void TfrmGL::NSmoothClick() {
    if (TheMesh) TheMesh->Smooth ^= 1;
}

// The first texture command shows the second file, and the other way round.
void TfrmGL::peClick() {
    // Repeated on each texture command, because Dshebnmntrcnehs1Click switches the generation off.
    StartSphereMapping();
    Created(Texture2).Enable();
}

void TfrmGL::N21Click() {
    StartSphereMapping();
    Created(Texture1).Enable();
}

void TfrmGL::Dshebnmntrcnehs1Click() {
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    // Both are disabled, as the form keeps no record of which was chosen last.
    Created(Texture2).Disable();
    Created(Texture1).Disable();
}

void TfrmGL::N2Click() { Close(); }
