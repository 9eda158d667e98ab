#include "extras/score3d.h"

#include "app_log.h"
#include "app_state.h"
#include "extras/score3d_layout.h"
#include "extras/score3d_screen.h"
#include "extras/score_texts.h"
#include "glframework/gpu_shader.h"
#include "glframework/outline_font.h"
#include "glframework/render_target.h"
#include "glframework/render_window.h"
#include "glframework/scene_math.h"
#include "message_boxes.h"
#include "resources/main_dialog_ids.h"

#include <cstring>

std::atomic<bool> g_score3d_available{true};

namespace {

// [SECTION] State

bool g_score3d_initialized = false;
// The control holds a frame of the display: what it shows while it rests.
bool g_score3d_frame_drawn = false;
bool g_score3d_tick_under_way = false;
Trelm_RenderWindow* g_score_render_window = nullptr;
// What the display draws into and reads back from: a hidden window may own
// no pixels, and what a window's buffers hold where it owns none is undefined.
cRenderTarget* g_score_target = nullptr;
cGpuShader* g_score_program = nullptr;
cOutlineFont* g_score_font = nullptr;
float g_score_angle = 0.0f;
float g_score_projection_matrix[16];
float g_score_view_matrix[16];
float g_score_model_matrix[16];

// [SECTION] Lighting program (fixed-function state, no version line)

const char kScoreVertexStage[] =
    "varying vec3 normal;\n"
    "varying vec3 lightVector;\n"
    "varying vec3 eyeVector;\n"
    "void main()\n"
    "{\n"
    "    normal = gl_NormalMatrix * gl_Normal;\n"
    "    vec3 viewVertex = vec3(gl_ModelViewMatrix * gl_Vertex);\n"
    "    lightVector = gl_LightSource[0].position.xyz - viewVertex;\n"
    "    eyeVector = -viewVertex;\n"
    "    gl_Position = ftransform();\n"
    "}\n";

const char kScoreFragmentStage[] =
    "varying vec3 normal;\n"
    "varying vec3 lightVector;\n"
    "varying vec3 eyeVector;\n"
    "void main()\n"
    "{\n"
    "    vec4 colour = gl_FrontLightModelProduct.sceneColor * gl_FrontMaterial.ambient +\n"
    "                  gl_LightSource[0].ambient * gl_FrontMaterial.ambient;\n"
    "    vec3 N = normalize(normal);\n"
    "    vec3 L = normalize(lightVector);\n"
    "    float lambert = dot(N, L);\n"
    "    if (lambert > 0.0) {\n"
    "        colour += gl_LightSource[0].diffuse * gl_FrontMaterial.diffuse * lambert;\n"
    "        vec3 E = normalize(eyeVector);\n"
    "        vec3 R = reflect(-L, N);\n"
    "        float specular = pow(max(dot(R, E), 0.0), gl_FrontMaterial.shininess);\n"
    "        colour += gl_LightSource[0].specular * gl_FrontMaterial.specular * specular;\n"
    "    }\n"
    "    gl_FragColor = colour;\n"
    "}\n";

// [SECTION] Set-up

bool initFailed()
{
    freeScore3D();
    return false;
}

// The loaders' length counts the terminator.
bool loadStage(bool (cGpuShader::*load)(const char*, int), const char* source)
{
    return (g_score_program->*load)(source, static_cast<int>(strlen(source)) + 1);
}

void setFixedState(int width, int height)
{
    glViewport(0, 0, width, height);
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClearDepth(1.0);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(g_score_projection_matrix);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    const GLfloat light_ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
    const GLfloat light_diffuse[] = {0.9f, 0.1f, 0.1f, 1.0f};
    const GLfloat light_specular[] = {0.8f, 0.8f, 0.8f, 1.0f};
    const GLfloat light_position[] = {0.5f, 2.0f, 2.0f, 1.0f};
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, light_specular);
    glLightfv(GL_LIGHT0, GL_POSITION, light_position);

    const GLfloat material_ambient[] = {0.4f, 0.4f, 0.4f, 1.0f};
    const GLfloat material_diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
    const GLfloat material_specular[] = {0.9f, 0.9f, 0.9f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material_ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material_diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material_specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 64.0f);
}

// [SECTION] Drawing

void printLine(const std::string& text, float y)
{
    if (text.empty())
        return;
    placeScoreLine(g_score_model_matrix, g_score_font->getTextWidth("%s", text.c_str()), y);
    float model_view[16];
    multiplyMatrix(model_view, g_score_model_matrix, g_score_view_matrix);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(model_view);
    g_score_font->print("%s", text.c_str());
}

} // namespace

bool initScore3D()
{
    HWND control = g_app.main_dialog ? GetDlgItem(g_app.main_dialog, IDC_SCORE_3D) : nullptr;
    RECT rect = {0, 0, 0, 0};
    if (control)
        GetWindowRect(control, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;

    g_score_render_window = new Trelm_RenderWindow();
    g_score_target = new cRenderTarget();
    if (!control || width <= 0 || height <= 0 || !createScoreScreen(control, width, height) ||
        !g_score_render_window->create(scoreDrawingWindow(), width, height, 2, "Off", false) ||
        !g_score_target->create(width, height)) {
        writeLog("ERROR: unable to initialize the render window for the 3D score.");
        return initFailed();
    }

    g_score_program = new cGpuShader();
    const bool compiled = loadStage(&cGpuShader::loadVertexShaderFromMemory, kScoreVertexStage) &&
                          loadStage(&cGpuShader::loadPixelShaderFromMemory, kScoreFragmentStage);
    // NOTE: a stage that does not compile leaves the program unlinked and
    // the text is drawn without it; only a failed link is an error.
    if (compiled) {
        if (!g_score_program->bind()) {
            const char* info = g_score_program->getInfoLog();
            showError("ERROR: unable to create the shader program for the 3D score: %s", info ? info : "");
            return initFailed();
        }
        g_score_program->unbind();
    }

    makePerspective(g_score_projection_matrix, 60.0f, static_cast<float>(width) / static_cast<float>(height),
                    0.1f, 20.0f, 1e-5f);
    const float target[3] = {0.0f, 0.3f, 0.0f};
    const float eye[3] = {0.0f, 0.1f, 1.7f};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    makeLookAt(target, eye, up, g_score_view_matrix);
    for (int i = 0; i < 16; ++i)
        g_score_model_matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;

    g_score_font = new cOutlineFont();
    if (!g_score_font->create(g_score_render_window->getDC(), "Arial", 0.2f)) {
        showError("ERROR: unable to create the 3D font the 3D score.");
        return initFailed();
    }

    setFixedState(width, height);
    return true;
}

bool renderScore3D(float delta)
{
    if (!g_score3d_initialized) {
        if (!initScore3D())
            return false;
        g_score3d_initialized = true;
    }
    // NOTE: without its control (a dialog closed and opened again) there is
    // nothing left to draw in.
    if (!g_score_render_window || !scoreControlAlive() || !IsWindow(g_score_render_window->getWindow()))
        return false;

    g_score_render_window->makeCurrent(true);
    // NOTE: the target stays bound: nothing of this context draws elsewhere.
    g_score_target->bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    g_score_angle += delta;
    makeScoreRotation(g_score_angle, g_score_model_matrix);

    const bool program = g_score_program && g_score_program->m_linked && g_score_program->bind();
    const ScoreTexts texts = readScoreTexts(g_app);
    printLine(texts.score, kScoreLineY);
    printLine(texts.fps, kScoreFpsLineY);
    if (program)
        g_score_program->unbind();
    glDisable(GL_LIGHT0);
    // NOTE: the frame is read from the target before the swap, which leaves
    // the target alone; it reaches the control through GDI.
    takeScoreFrame();
    g_score_render_window->swapBuffers();
    showScoreFrame();
    g_score3d_frame_drawn = true;
    return true;
}

void score3DTimerTick(HWND dialog, UINT_PTR timer, float delta)
{
    // NOTE: while a test window exists the display keeps its last frame.
    // Its buffer swap waits for the test's frames on the same GPU (seconds
    // at a time under a software rasteriser), which froze the dialog and its
    // stop controls; the score it shows changes only when a run ends. A
    // start still in its refusal box has no frames: resting then on
    // test_running left a display not yet set up in the control's own grey.
    if (!g_score3d_available || g_app.test_window || g_score3d_tick_under_way)
        return;
    // NOTE: a set-up error box runs this timer in its modal loop; a nested
    // tick would set the display up again and open another box.
    g_score3d_tick_under_way = true;
    const bool drawn = renderScore3D(delta);
    g_score3d_tick_under_way = false;
    if (drawn)
        return;
    g_score3d_available = false;
    writeLog("ERROR: unable to render the 3D score. Score will be displayed in a simple message box :( ");
    KillTimer(dialog, timer);
}

void score3DFirstFrameBeforeTest(HWND dialog, UINT_PTR timer)
{
    // NOTE: until its first frame the control paints itself in its own
    // colour (a static black rectangle: grey (106, 106, 106) under Wine).
    // The first frame comes at the timer's first tick, and a start can come
    // before it: a click is taken before any timer message, and "/scan"
    // with a sampling period under 20 ms ticks first. A display resting
    // without a frame left that grey for the whole test.
    if (g_score3d_frame_drawn)
        return;
    score3DTimerTick(dialog, timer, 0.0f);
}

void freeScore3D()
{
    g_score3d_initialized = false;
    g_score3d_frame_drawn = false;
    if (g_score_font) {
        g_score_font->destroy();
        delete g_score_font;
        g_score_font = nullptr;
    }
    if (g_score_program) {
        g_score_program->destroy();
        delete g_score_program;
        g_score_program = nullptr;
    }
    if (g_score_target) {
        if (g_score_render_window)
            g_score_render_window->makeCurrent(true);
        g_score_target->destroy();
        delete g_score_target;
        g_score_target = nullptr;
    }
    if (g_score_render_window) {
        g_score_render_window->makeCurrent(false);
        g_score_render_window->destroy();
        delete g_score_render_window;
        g_score_render_window = nullptr;
    }
    freeScoreScreen();
}
