#include "render_thread.h"

#include "app_state.h"
#include "live_scene.h"
#include "render_loop.h"
#include "render_scene.h"

namespace {

// The end of every run. The live pointer goes first, so that nothing can
// reach the scene while it is torn down.
void endRun(void* scene)
{
    setSceneLive(false);
    g_render_scene_ops.setLive(nullptr);
    if (scene)
        g_render_scene_ops.destroy(scene);
    clearSceneRequests();
    g_app.stop_requested = false;
    g_app.render_thread_done = true;
}

} // namespace

void waitForRenderThread(DWORD poll_ms)
{
    HANDLE thread = g_app.render_thread;
    while (!g_app.render_thread_done && thread) {
        const DWORD woke = MsgWaitForMultipleObjects(1, &thread, FALSE, poll_ms, QS_SENDMESSAGE);
        if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED)
            return;   // the thread has gone, whether or not it said so
        if (woke == WAIT_OBJECT_0 + 1) {
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
}

DWORD WINAPI renderThread(LPVOID)
{
    g_app.render_thread_done = false;
    showStartTexts();

    const RenderSceneOps& ops = g_render_scene_ops;
    void* scene = ops.create(g_app.test_kind);
    ops.setLive(scene);
    clearSceneRequests();
    setSceneLive(scene != nullptr);
    if (!scene || !ops.init(scene, g_app.test_window, g_app.width, g_app.height)) {
        PostMessageA(g_app.test_window, WM_CLOSE, 0, 0);
        endRun(scene);
        return 0;
    }
    ops.setScanInterval(scene, g_app.scanner_polling_interval);

    std::unique_ptr<cRenderLoopHost> host = startLiveSceneHost(scene);
    RenderLoopLocals locals = {};
    prepareRenderLoop(g_app, locals, *host);
    runFrameLoop(g_app, locals, *host);
    endRun(scene);
    return 0;
}
