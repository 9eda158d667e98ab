// kova_windriver: drives the windows of a program under test from the
// command line, one command after another:
//   kova_windriver.exe wait "KOVA Torvane X" 20000 close "KOVA Torvane X"
// Windows are found by exact title among all top-level windows, or only
// among those of the program a "start" command launched, so tests running
// side by side never touch each other's windows.
// Exit code 0 when every command succeeded, 1 at the first failure, 2 on a
// usage error. Each command is one row of kCommands.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// State shared by the commands of one run.
struct Driver {
    DWORD wait_limit_ms;          // for commands that wait without a limit of their own
    LARGE_INTEGER clock_start;    // driver start, or the last "start"
    LARGE_INTEGER clock_frequency;
    HANDLE process;               // the program of the last "start"
    DWORD process_id;             // windows are looked for in it alone; 0: in any
};

double elapsedMs(const Driver& driver)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - driver.clock_start.QuadPart) * 1000.0 /
           static_cast<double>(driver.clock_frequency.QuadPart);
}

bool parseMs(const char* text, DWORD* ms)
{
    char* end = nullptr;
    const unsigned long value = strtoul(text, &end, 10);
    if (end == text || *end != '\0')
        return false;
    *ms = static_cast<DWORD>(value);
    return true;
}

struct WindowQuery {
    const char* window_class;   // null: any class
    const char* title;          // exact; null: any title
    DWORD process_id;           // 0: any process
    HWND found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM param)
{
    WindowQuery& query = *reinterpret_cast<WindowQuery*>(param);
    char text[512];
    if (query.title && (GetWindowTextA(window, text, sizeof(text)) <= 0 || strcmp(text, query.title) != 0))
        return TRUE;
    if (query.window_class) {
        char window_class[256];
        if (!GetClassNameA(window, window_class, sizeof(window_class)) ||
            strcmp(window_class, query.window_class) != 0)
            return TRUE;
    }
    if (query.process_id) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != query.process_id)
            return TRUE;
    }
    query.found = window;
    return FALSE;
}

// A top-level window by class (null: any) and exact title, of the started
// program when there is one.
HWND findWindowNow(const Driver& driver, const char* window_class, const char* title)
{
    WindowQuery query = {window_class, title, driver.process_id, nullptr};
    EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&query));
    return query.found;
}

// As findWindowNow, waiting up to `limit_ms` for the window to appear.
HWND findWindow(const Driver& driver, const char* window_class, const char* title, DWORD limit_ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = findWindowNow(driver, window_class, title);
        if (window)
            return window;
        if (GetTickCount() - start >= limit_ms)
            return nullptr;
        Sleep(20);
    }
}

bool waitGone(HWND window, DWORD limit_ms)
{
    const DWORD start = GetTickCount();
    while (IsWindow(window)) {
        if (GetTickCount() - start >= limit_ms)
            return false;
        Sleep(20);
    }
    return true;
}

bool fail(const char* format, const char* detail)
{
    fprintf(stderr, "kova_windriver: ");
    fprintf(stderr, format, detail);
    fprintf(stderr, "\n");
    return false;
}

bool runTimeout(Driver& driver, char** args)
{
    return parseMs(args[0], &driver.wait_limit_ms) || fail("bad time '%s'", args[0]);
}

bool runSleep(Driver&, char** args)
{
    DWORD ms = 0;
    if (!parseMs(args[0], &ms))
        return fail("bad time '%s'", args[0]);
    Sleep(ms);
    return true;
}

bool runWait(Driver& driver, char** args)
{
    DWORD limit = 0;
    if (!parseMs(args[1], &limit))
        return fail("bad time '%s'", args[1]);
    if (!findWindow(driver, nullptr, args[0], limit))
        return fail("no window \"%s\" appeared", args[0]);
    printf("wait: \"%s\" after %.0f ms\n", args[0], elapsedMs(driver));
    fflush(stdout);
    return true;
}

bool runWaitGone(Driver& driver, char** args)
{
    DWORD limit = 0;
    if (!parseMs(args[1], &limit))
        return fail("bad time '%s'", args[1]);
    HWND window = findWindowNow(driver, nullptr, args[0]);
    return !window || waitGone(window, limit) || fail("window \"%s\" did not go away", args[0]);
}

// Answers a dialog or message box with OK, then with close when OK is not
// taken (a box without an OK button).
bool runDismiss(Driver& driver, char** args)
{
    HWND box = findWindow(driver, "#32770", args[0], driver.wait_limit_ms);
    if (!box)
        return fail("no dialog \"%s\" to dismiss", args[0]);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (waitGone(box, 2000))
        return true;
    PostMessageA(box, WM_CLOSE, 0, 0);
    return waitGone(box, driver.wait_limit_ms) || fail("dialog \"%s\" stayed open", args[0]);
}

bool runClose(Driver& driver, char** args)
{
    HWND window = findWindow(driver, nullptr, args[0], driver.wait_limit_ms);
    if (!window)
        return fail("no window \"%s\" to close", args[0]);
    PostMessageA(window, WM_CLOSE, 0, 0);
    return waitGone(window, driver.wait_limit_ms) || fail("window \"%s\" stayed open", args[0]);
}

// Presses a dialog's button by id, as a click on it would.
bool runClick(Driver& driver, char** args)
{
    HWND window = findWindow(driver, nullptr, args[0], driver.wait_limit_ms);
    if (!window)
        return fail("no window \"%s\" to click in", args[0]);
    char* end = nullptr;
    const long id = strtol(args[1], &end, 10);
    if (end == args[1] || *end != '\0')
        return fail("bad control id '%s'", args[1]);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    return true;
}

// Closes the window of a class whatever its title says, and reports the
// title it had and how long it took to be hidden, then to go away.
// NOTE: both are reported because Wine, on a display without a window
// manager, waits two seconds for the unmapping of a captioned window: the
// hiding shows when the program let go of the window.
bool runCloseClass(Driver& driver, char** args)
{
    HWND window = findWindow(driver, args[0], nullptr, driver.wait_limit_ms);
    if (!window)
        return fail("no window of class \"%s\" to close", args[0]);
    char title[256] = "";
    GetWindowTextA(window, title, sizeof(title));
    LARGE_INTEGER posted;
    QueryPerformanceCounter(&posted);
    PostMessageA(window, WM_CLOSE, 0, 0);
    const DWORD start = GetTickCount();
    while (IsWindowVisible(window) && GetTickCount() - start < driver.wait_limit_ms)
        Sleep(1);
    LARGE_INTEGER hidden;
    QueryPerformanceCounter(&hidden);
    if (!waitGone(window, driver.wait_limit_ms))
        return fail("window of class \"%s\" stayed open", args[0]);
    LARGE_INTEGER gone;
    QueryPerformanceCounter(&gone);
    const double ms_per_count = 1000.0 / static_cast<double>(driver.clock_frequency.QuadPart);
    printf("closeclass: \"%s\" hidden after %.0f ms, gone after %.0f ms\n", title,
           static_cast<double>(hidden.QuadPart - posted.QuadPart) * ms_per_count,
           static_cast<double>(gone.QuadPart - posted.QuadPart) * ms_per_count);
    fflush(stdout);
    return true;
}

bool runStart(Driver& driver, char** args)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    char command_line[4096];
    snprintf(command_line, sizeof(command_line), "%s", args[0]);
    QueryPerformanceCounter(&driver.clock_start);
    if (!CreateProcessA(nullptr, command_line, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return fail("cannot start %s", args[0]);
    CloseHandle(process.hThread);
    if (driver.process)
        CloseHandle(driver.process);
    driver.process = process.hProcess;
    driver.process_id = process.dwProcessId;
    return true;
}

bool runWaitExit(Driver& driver, char** args)
{
    DWORD limit = 0;
    if (!parseMs(args[0], &limit))
        return fail("bad time '%s'", args[0]);
    if (!driver.process)
        return fail("%s: nothing was started", "waitexit");
    if (WaitForSingleObject(driver.process, limit) != WAIT_OBJECT_0)
        return fail("%s: the program is still running", "waitexit");
    DWORD code = 0;
    GetExitCodeProcess(driver.process, &code);
    printf("waitexit: exit code %lu after %.0f ms\n", code, elapsedMs(driver));
    fflush(stdout);
    return code == 0 || fail("%s: the program failed", "waitexit");
}

struct Command {
    const char* name;
    int arg_count;
    bool (*run)(Driver& driver, char** args);
    const char* usage;
};

const Command kCommands[] = {
    {"timeout", 1, runTimeout, "timeout <ms>          wait limit of dismiss and close (default 30000)"},
    {"sleep", 1, runSleep, "sleep <ms>            pause"},
    {"wait", 2, runWait, "wait <title> <ms>     until a top-level window titled <title> exists"},
    {"waitgone", 2, runWaitGone, "waitgone <title> <ms> until no window titled <title> exists"},
    {"dismiss", 1, runDismiss, "dismiss <title>       answer the dialog or message box <title> with OK"},
    {"close", 1, runClose, "close <title>         send close to the window <title>, wait until gone"},
    {"click", 2, runClick, "click <title> <id>    press the button <id> of the window <title>"},
    {"closeclass", 1, runCloseClass, "closeclass <class>    close the window of <class>, print its title and times"},
    {"start", 1, runStart, "start <command line>  start a program; later commands look only at its\n"
                           "                        windows and time from its start"},
    {"waitexit", 1, runWaitExit, "waitexit <ms>         the started program ends with exit code 0"},
};

const Command* findCommand(const char* name)
{
    for (const Command& command : kCommands) {
        if (strcmp(command.name, name) == 0)
            return &command;
    }
    return nullptr;
}

int usage()
{
    fprintf(stderr, "usage: kova_windriver.exe <command> [arguments] [<command> ...]\n");
    for (const Command& command : kCommands)
        fprintf(stderr, "  %s\n", command.usage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Driver driver = {};
    driver.wait_limit_ms = 30000;
    QueryPerformanceFrequency(&driver.clock_frequency);
    QueryPerformanceCounter(&driver.clock_start);
    if (argc < 2)
        return usage();
    for (int i = 1; i < argc;) {
        const Command* command = findCommand(argv[i]);
        if (!command || i + command->arg_count >= argc) {
            fprintf(stderr, "kova_windriver: unknown command or missing arguments at '%s'\n", argv[i]);
            return usage();
        }
        if (!command->run(driver, argv + i + 1))
            return 1;
        i += 1 + command->arg_count;
    }
    if (driver.process)
        CloseHandle(driver.process);
    return 0;
}
