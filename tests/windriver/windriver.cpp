// kova_windriver: drives the windows of a program under test from the
// command line, one command after another:
//   kova_windriver.exe wait "KOVA Torvane X" 20000 close "KOVA Torvane X"
// Windows are found by exact title (and, with "class:title", by window
// class too) among all top-level windows, or only among those of the program
// a "start" command launched, so tests running side by side never touch each
// other's windows. Controls are addressed by their id in such a window.
// Exit code 0 when every command succeeded, 1 at the first failure, 2 on a
// usage error. A started program never outlives the driver: the driver ends
// it at a failure, and a job object ends it when the driver itself is
// killed (a time limit) or ends before it. Each command is one row of
// kCommands.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// State shared by the commands of one run.
struct Driver {
    DWORD wait_limit_ms;          // for commands that wait without a limit of their own
    LARGE_INTEGER clock_start;    // driver start, or the last "start"
    LARGE_INTEGER clock_frequency;
    HANDLE process;               // the program of the last "start"
    DWORD process_id;             // windows are looked for in it alone; 0: in any
    HANDLE job;                   // holds the started programs; ends them when closed
};

double countsToMs(const Driver& driver, LONGLONG counts)
{
    return static_cast<double>(counts) * 1000.0 / static_cast<double>(driver.clock_frequency.QuadPart);
}

double elapsedMs(const Driver& driver)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return countsToMs(driver, now.QuadPart - driver.clock_start.QuadPart);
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

// Splits "class:title" into its class (empty for a plain title) and title.
bool splitWindowName(const char* name, char* window_class, size_t class_size, const char** title)
{
    const char* colon = strchr(name, ':');
    *title = name;
    if (!colon || colon == name) {
        window_class[0] = '\0';
        return true;
    }
    const size_t length = static_cast<size_t>(colon - name);
    if (length >= class_size)
        return false;
    memcpy(window_class, name, length);
    window_class[length] = '\0';
    *title = colon + 1;
    return true;
}

struct WindowCount {
    WindowQuery query;
    int count;
};

BOOL CALLBACK countWindow(HWND window, LPARAM param)
{
    WindowCount& counted = *reinterpret_cast<WindowCount*>(param);
    counted.query.found = nullptr;
    matchWindow(window, reinterpret_cast<LPARAM>(&counted.query));
    counted.count += counted.query.found != nullptr;
    return TRUE;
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

// "class:title" names a window of that class; a plain title any window.
// NOTE: "#32770:" picks dialogs and message boxes.
HWND findNamedWindow(const Driver& driver, const char* name, DWORD limit_ms)
{
    char window_class[256];
    const char* title = nullptr;
    if (!splitWindowName(name, window_class, sizeof(window_class), &title))
        return nullptr;
    return findWindow(driver, window_class[0] ? window_class : nullptr, title, limit_ms);
}

bool parseControlId(const char* text, int* id)
{
    DWORD value = 0;
    if (!parseMs(text, &value) || value > 0xFFFF)
        return false;
    *id = static_cast<int>(value);
    return true;
}

// The control `id_text` of the window `name`, waiting for both.
// NOTE: a dialog is listed before its controls exist, so the control is
// waited for as well.
HWND findControl(const Driver& driver, const char* name, const char* id_text)
{
    int id = 0;
    if (!parseControlId(id_text, &id))
        return nullptr;
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= driver.wait_limit_ms)
            return nullptr;
        HWND window = findNamedWindow(driver, name, driver.wait_limit_ms - spent);
        HWND control = window ? GetDlgItem(window, id) : nullptr;
        if (control)
            return control;
        Sleep(20);
    }
}

std::string controlText(HWND control)
{
    char text[1024] = {};
    // NOTE: WM_GETTEXT with a time limit, so a window stuck in a modal wait
    // cannot hang the driver.
    DWORD_PTR unused = 0;
    SendMessageTimeoutA(control, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 2000, &unused);
    return text;
}

// Every text of a message box: its static controls, joined by new lines.
BOOL CALLBACK collectStaticText(HWND child, LPARAM param)
{
    char window_class[64];
    if (GetClassNameA(child, window_class, sizeof(window_class)) &&
        lstrcmpiA(window_class, "Static") == 0) {
        std::string& texts = *reinterpret_cast<std::string*>(param);
        texts += controlText(child);
        texts += "\n";
    }
    return TRUE;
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
    const DWORD start = GetTickCount();
    HWND window = findWindow(driver, nullptr, args[0], limit);
    if (!window)
        return fail("no window \"%s\" appeared", args[0]);
    // NOTE: a dialog exists, titled, while its WM_INITDIALOG still fills its
    // controls; it is shown only after that. Text set before then is lost.
    while (!IsWindowVisible(window) && GetTickCount() - start < limit)
        Sleep(20);
    if (!IsWindowVisible(window))
        return fail("window \"%s\" was never shown", args[0]);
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

// Counts the top-level windows named <window> ("class:title" or a title)
// now, prints the count, and fails unless it is <count>: a box that opens
// again and again shows as more than one.
bool runCount(Driver& driver, char** args)
{
    DWORD wanted = 0;
    if (!parseMs(args[1], &wanted))
        return fail("bad count '%s'", args[1]);
    char window_class[256];
    WindowCount counted = {{nullptr, nullptr, driver.process_id, nullptr}, 0};
    if (!splitWindowName(args[0], window_class, sizeof(window_class), &counted.query.title))
        return fail("bad window name '%s'", args[0]);
    counted.query.window_class = window_class[0] ? window_class : nullptr;
    EnumWindows(countWindow, reinterpret_cast<LPARAM>(&counted));
    printf("count: %d \"%s\" after %.0f ms\n", counted.count, args[0], elapsedMs(driver));
    fflush(stdout);
    return static_cast<DWORD>(counted.count) == wanted || fail("not as many windows \"%s\" as asked", args[0]);
}

// Makes an empty file: tells a script that runs the driver in the background
// (whose output it sees only at the end) that the driver got here.
bool runSignal(Driver&, char** args)
{
    HANDLE file = CreateFileA(args[0], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail("cannot make the file \"%s\"", args[0]);
    CloseHandle(file);
    return true;
}

// Waits until the file exists: a script that runs the driver in the
// background holds the program at this point until it has looked at it.
bool runWaitFile(Driver&, char** args)
{
    DWORD limit = 0;
    if (!parseMs(args[1], &limit))
        return fail("bad time '%s'", args[1]);
    const DWORD start = GetTickCount();
    while (GetFileAttributesA(args[0]) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > limit)
            return fail("no file \"%s\" appeared", args[0]);
        Sleep(20);
    }
    return true;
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
    printf("closeclass: \"%s\" hidden after %.0f ms, gone after %.0f ms\n", title,
           countsToMs(driver, hidden.QuadPart - posted.QuadPart), countsToMs(driver, gone.QuadPart - posted.QuadPart));
    fflush(stdout);
    return true;
}

// A job whose programs end when its last handle closes, which the system
// does for the driver however the driver ends.
// NOTE: what the program starts breaks away from the job: the first window
// of a Wine session starts the session's desktop process, which must outlive
// the program.
HANDLE createKillOnCloseJob()
{
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

enum TitleWatch {
    TitleWatch_Changed,   // the title differs from the one last seen
    TitleWatch_Box,       // the dialog asked for appeared
    TitleWatch_Gone,      // the window went away
    TitleWatch_TimedOut,  // the limit passed
};

// Polls a window's title every millisecond until it differs from `title`
// (which then takes the new one), a dialog titled `box` (null: none) of the
// started program appears, the window goes away or `limit_ms` from `start`
// pass. `seen` gets the counter of the poll that saw the change or the box.
TitleWatch watchTitle(const Driver& driver, HWND window, const char* box, DWORD start, DWORD limit_ms,
                      char (&title)[256], LARGE_INTEGER* seen)
{
    for (;;) {
        if (GetTickCount() - start >= limit_ms)
            return TitleWatch_TimedOut;
        if (!IsWindow(window))
            return TitleWatch_Gone;
        QueryPerformanceCounter(seen);
        // NOTE: the title is read before the box is looked for, so a title
        // set just before the box opened counts as the change it was.
        char now[256] = "";
        GetWindowTextA(window, now, sizeof(now));
        if (strcmp(now, title) != 0) {
            strcpy(title, now);
            return TitleWatch_Changed;
        }
        if (box && findWindowNow(driver, "#32770", box))
            return TitleWatch_Box;
        Sleep(1);
    }
}

// Waits for two title changes of the window of a class in a row and prints
// the time between them with the title they led to. A program that retitles
// its window at the end of a frame once a second gives the time a frame can
// take at most: every frame between the two changes lies within it.
bool runTitleGap(Driver& driver, char** args)
{
    DWORD limit = 0;
    if (!parseMs(args[1], &limit))
        return fail("bad time '%s'", args[1]);
    HWND window = findWindow(driver, args[0], nullptr, limit);
    if (!window)
        return fail("no window of class \"%s\"", args[0]);
    const DWORD start = GetTickCount();
    char title[256] = "";
    GetWindowTextA(window, title, sizeof(title));
    LARGE_INTEGER changes[2];
    for (LARGE_INTEGER& change : changes) {
        const TitleWatch event = watchTitle(driver, window, nullptr, start, limit, title, &change);
        if (event == TitleWatch_Gone)
            return fail("window of class \"%s\" went away", args[0]);
        if (event != TitleWatch_Changed)
            return fail("the title of \"%s\" did not change twice in time", args[0]);
    }
    printf("titlegap: %.0f ms before \"%s\"\n", countsToMs(driver, changes[1].QuadPart - changes[0].QuadPart),
           title);
    fflush(stdout);
    return true;
}

// Prints, in order, the times between the window of a class appearing, each
// change of its title and a dialog <box> of the program appearing; the box
// is left open. A program that retitles its window at the end of a frame
// once a second and opens the box after a frame has every frame within one
// of these spans, and its last frame within one of the last two: that frame
// either follows the last title change or is the frame that made it.
bool runTitleGaps(Driver& driver, char** args)
{
    DWORD limit = 0;
    if (!parseMs(args[2], &limit))
        return fail("bad time '%s'", args[2]);
    const DWORD start = GetTickCount();
    HWND window = findWindow(driver, args[0], nullptr, limit);
    if (!window)
        return fail("no window of class \"%s\"", args[0]);
    LARGE_INTEGER last;
    QueryPerformanceCounter(&last);
    char title[256] = "";
    GetWindowTextA(window, title, sizeof(title));
    std::string spans;
    for (;;) {
        LARGE_INTEGER seen;
        const TitleWatch event = watchTitle(driver, window, args[1], start, limit, title, &seen);
        if (event == TitleWatch_Gone)
            return fail("window of class \"%s\" went away", args[0]);
        if (event == TitleWatch_TimedOut)
            return fail("no dialog \"%s\" appeared in time", args[1]);
        char span[32];
        snprintf(span, sizeof(span), " %.0f", countsToMs(driver, seen.QuadPart - last.QuadPart));
        spans += span;
        last = seen;
        if (event == TitleWatch_Box)
            break;
    }
    printf("titlegaps:%s ms until \"%s\"\n", spans.c_str(), args[1]);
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
    if (!driver.job && !(driver.job = createKillOnCloseJob()))
        return fail("%s: cannot make the job that ends the program with the driver", "start");
    QueryPerformanceCounter(&driver.clock_start);
    // NOTE: suspended until it is in the job, so that it cannot end before.
    if (!CreateProcessA(nullptr, command_line, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &process))
        return fail("cannot start %s", args[0]);
    if (!AssignProcessToJobObject(driver.job, process.hProcess)) {
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return fail("%s: cannot put the program in the driver's job", "start");
    }
    ResumeThread(process.hThread);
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

bool runWaitClass(Driver& driver, char** args)
{
    DWORD limit = 0;
    if (!parseMs(args[2], &limit))
        return fail("bad time '%s'", args[2]);
    if (!findWindow(driver, args[0], args[1], limit))
        return fail("no window \"%s\" of that class appeared", args[1]);
    return true;
}

bool runText(Driver& driver, char** args)
{
    HWND control = findControl(driver, args[0], args[1]);
    if (!control)
        return fail("no control %s", args[1]);
    printf("text %s: \"%s\"\n", args[1], controlText(control).c_str());
    fflush(stdout);
    return true;
}

// Waits until the control's text contains `fragment` ("=text": equals it,
// "!text": differs from it).
// The control named by a step's <window> <id> arguments, and the step's own
// time limit; false (reported) when either is missing.
bool stepControlAndLimit(Driver& driver, char** args, const char* limit_text, HWND* control, DWORD* limit)
{
    if (!parseMs(limit_text, limit))
        return fail("bad time '%s'", limit_text);
    *control = findControl(driver, args[0], args[1]);
    return *control || fail("no control %s", args[1]);
}

bool runWaitText(Driver& driver, char** args)
{
    HWND control = nullptr;
    DWORD limit = 0;
    if (!stepControlAndLimit(driver, args, args[3], &control, &limit))
        return false;
    const char* wanted = args[2];
    const char mode = wanted[0] == '=' || wanted[0] == '!' ? wanted[0] : '\0';
    if (mode)
        ++wanted;
    const DWORD start = GetTickCount();
    std::string text;
    for (;;) {
        text = controlText(control);
        const bool found = mode == '=' ? text == wanted
                           : mode == '!' ? text != wanted
                                         : text.find(wanted) != std::string::npos;
        if (found) {
            printf("waittext %s: \"%s\" after %.0f ms\n", args[1], text.c_str(), elapsedMs(driver));
            fflush(stdout);
            return true;
        }
        if (GetTickCount() - start >= limit) {
            fprintf(stderr, "kova_windriver: control %s reads \"%s\"\n", args[1], text.c_str());
            return fail("text \"%s\" did not appear", args[2]);
        }
        Sleep(20);
    }
}

// Waits until the control is enabled ("1") or disabled ("0").
bool runWaitEnabled(Driver& driver, char** args)
{
    HWND control = findControl(driver, args[0], args[1]);
    if (!control)
        return fail("no control %s", args[1]);
    const bool wanted = strcmp(args[2], "1") == 0;
    const DWORD start = GetTickCount();
    while ((IsWindowEnabled(control) != FALSE) != wanted) {
        if (GetTickCount() - start >= driver.wait_limit_ms)
            return fail("control %s did not reach the wanted state", args[1]);
        Sleep(20);
    }
    return true;
}

// Waits until the control is enabled, answering each message box of the
// given title that opens meanwhile: a step that may or may not meet a box.
bool runAnswerBoxes(Driver& driver, char** args)
{
    HWND control = nullptr;
    DWORD limit = 0;
    if (!stepControlAndLimit(driver, args, args[3], &control, &limit))
        return false;
    int answered = 0;
    const DWORD start = GetTickCount();
    while (!IsWindowEnabled(control)) {
        if (GetTickCount() - start >= limit)
            return fail("control %s was not enabled", args[1]);
        if (HWND box = findWindowNow(driver, "#32770", args[2])) {
            // NOTE: a box is shown once its texts are filled in.
            for (const DWORD shown = GetTickCount(); !IsWindowVisible(box) && GetTickCount() - shown < 2000;)
                Sleep(20);
            std::string texts;
            EnumChildWindows(box, collectStaticText, reinterpret_cast<LPARAM>(&texts));
            printf("answerboxes: box \"%s\": %s", args[2], texts.c_str());
            fflush(stdout);
            char* dismiss_args[] = {args[2]};
            if (!runDismiss(driver, dismiss_args))
                return false;
            ++answered;
        }
        Sleep(20);
    }
    printf("answerboxes: %d answered, control %s enabled after %.0f ms\n", answered, args[1], elapsedMs(driver));
    fflush(stdout);
    return true;
}

// Replaces the text of an enabled control, as typing into an edit would.
bool runSetText(Driver& driver, char** args)
{
    HWND control = findControl(driver, args[0], args[1]);
    if (!control)
        return fail("no control %s", args[1]);
    if (!IsWindowEnabled(control))
        return fail("control %s is disabled", args[1]);
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(args[2]));
    return controlText(control) == args[2] || fail("control %s did not take the text", args[1]);
}

// Clicks an enabled button as the mouse would; a disabled one is a failure,
// since a person could not press it either.
bool runClick(Driver& driver, char** args)
{
    HWND control = findControl(driver, args[0], args[1]);
    if (!control)
        return fail("no control %s", args[1]);
    if (!IsWindowEnabled(control))
        return fail("control %s is disabled", args[1]);
    // NOTE: posted, because the click may open a modal box that would hold a
    // sent message until it is dismissed.
    PostMessageA(control, BM_CLICK, 0, 0);
    return true;
}

// Posts the command <id> to the window, as a menu or accelerator would.
bool runCommand(Driver& driver, char** args)
{
    HWND window = findNamedWindow(driver, args[0], driver.wait_limit_ms);
    int id = 0;
    if (!window)
        return fail("no window \"%s\"", args[0]);
    if (!parseControlId(args[1], &id))
        return fail("bad id '%s'", args[1]);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return true;
}

// Posts the system command close to the window, as its title bar's close
// button does; unlike "close" it does not wait for the window to go.
bool runSysClose(Driver& driver, char** args)
{
    HWND window = findNamedWindow(driver, args[0], driver.wait_limit_ms);
    if (!window)
        return fail("no window \"%s\"", args[0]);
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

// A left click in the middle of the control, as the mouse gives it.
bool runMouseClick(Driver& driver, char** args)
{
    HWND control = findControl(driver, args[0], args[1]);
    if (!control)
        return fail("no control %s", args[1]);
    RECT rect;
    GetClientRect(control, &rect);
    const LPARAM middle = MAKELPARAM((rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2);
    PostMessageA(control, WM_MOUSEMOVE, 0, middle);
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    PostMessageA(control, WM_LBUTTONUP, 0, middle);
    return true;
}

// Prints the colour of a pixel of the control's client area (id 0: of the
// window's own client area) as it is on the screen; negative coordinates
// count from the right and bottom edges.
bool runPixel(Driver& driver, char** args)
{
    HWND window = findNamedWindow(driver, args[0], driver.wait_limit_ms);
    int id = 0;
    if (!window || !parseControlId(args[1], &id))
        return fail("no window \"%s\" or bad id", args[0]);
    HWND target = id == 0 ? window : GetDlgItem(window, id);
    if (!target)
        return fail("no control %s", args[1]);
    RECT client;
    GetClientRect(target, &client);
    // A negative coordinate counts from the right or bottom edge.
    POINT point = {atoi(args[2]), atoi(args[3])};
    if (point.x < 0)
        point.x += client.right;
    if (point.y < 0)
        point.y += client.bottom;
    // NOTE: read from the screen (another process's window DC gives
    // nothing under Wine), so the window is raised first; a test that
    // reads pixels must not share the display with other windows.
    SetForegroundWindow(window);
    BringWindowToTop(window);
    Sleep(200);
    ClientToScreen(target, &point);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    printf("pixel %s %s %s: %d %d %d\n", args[1], args[2], args[3], GetRValue(colour), GetGValue(colour),
           GetBValue(colour));
    fflush(stdout);
    return colour != CLR_INVALID || fail("pixel of %s outside the control", args[1]);
}

// Selects the item with exactly this text and returns its index, or -1
// (the selection then stays as it was).
// NOTE: Wine does not carry CB_GETLBTEXT between processes, so each item is
// selected in turn and read back as the list's own text.
LRESULT selectComboItem(HWND combo, const char* wanted)
{
    const LRESULT before = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        if (controlText(combo) == wanted)
            return i;
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(before), 0);
    return -1;
}

// Selects the item with exactly this text in a drop-down list and tells the
// owner, as a selection with the mouse does. Waits for the list to be filled.
bool runSelect(Driver& driver, char** args)
{
    HWND combo = findControl(driver, args[0], args[1]);
    if (!combo)
        return fail("no control %s", args[1]);
    const DWORD start = GetTickCount();
    LRESULT index;
    while ((index = selectComboItem(combo, args[2])) < 0) {
        if (GetTickCount() - start >= driver.wait_limit_ms)
            return fail("no item \"%s\"", args[2]);
        Sleep(20);
    }
    PostMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    return true;
}

// Waits for a message box titled <title> whose text contains `fragment`,
// prints its text, and answers it with OK.
bool runBox(Driver& driver, char** args)
{
    HWND box = findWindow(driver, "#32770", args[0], driver.wait_limit_ms);
    if (!box)
        return fail("no message box \"%s\"", args[0]);
    // NOTE: the box's window exists a moment before its text control is
    // filled, so the text is read again until it holds the fragment.
    std::string texts;
    const DWORD deadline = GetTickCount() + 2000;
    for (;;) {
        texts.clear();
        EnumChildWindows(box, collectStaticText, reinterpret_cast<LPARAM>(&texts));
        if (texts.find(args[1]) != std::string::npos || static_cast<LONG>(GetTickCount() - deadline) >= 0)
            break;
        Sleep(20);
    }
    printf("box \"%s\": %s", args[0], texts.c_str());
    fflush(stdout);
    if (texts.find(args[1]) == std::string::npos)
        return fail("message box without \"%s\"", args[1]);
    return runDismiss(driver, args);
}

// Writes the window's pixels, as the window itself drew them, to a 24-bit
// BMP file; prints the window's size.
bool runCapture(Driver& driver, char** args)
{
    HWND window = findNamedWindow(driver, args[0], driver.wait_limit_ms);
    RECT rect;
    if (!window || !GetWindowRect(window, &rect))
        return fail("no window \"%s\"", args[0]);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
    if (!bitmap)
        return fail("cannot capture \"%s\"", args[0]);
    HDC source = GetWindowDC(window);
    HDC target = CreateCompatibleDC(source);
    HGDIOBJ previous = SelectObject(target, bitmap);
    BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
    GdiFlush();
    SelectObject(target, previous);
    DeleteDC(target);
    ReleaseDC(window, source);

    const DWORD row_bytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    header.biSizeImage = row_bytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER file_header = {};
    file_header.bfType = 0x4D42;
    file_header.bfOffBits = sizeof(file_header) + sizeof(header);
    file_header.bfSize = file_header.bfOffBits + header.biSizeImage;
    FILE* file = fopen(args[1], "wb");
    const bool written = file && fwrite(&file_header, sizeof(file_header), 1, file) == 1 &&
                         fwrite(&header, sizeof(header), 1, file) == 1 &&
                         fwrite(bits, header.biSizeImage, 1, file) == 1;
    if (file)
        fclose(file);
    DeleteObject(bitmap);
    if (!written)
        return fail("cannot write %s", args[1]);
    printf("capture: %dx%d\n", width, height);
    fflush(stdout);
    return true;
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
    {"count", 2, runCount, "count <window> <n>    the number of top-level windows <window> (a title or\n"
                           "                        class:title) is <n>; prints it"},
    {"dismiss", 1, runDismiss, "dismiss <title>       answer the dialog or message box <title> with OK"},
    {"close", 1, runClose, "close <title>         send close to the window <title>, wait until gone"},
    {"closeclass", 1, runCloseClass, "closeclass <class>    close the window of <class>, print its title and times"},
    {"titlegap", 2, runTitleGap, "titlegap <class> <ms>  time between the next two title changes of the window\n"
                                 "                        of <class>, with the title they led to"},
    {"titlegaps", 3, runTitleGaps, "titlegaps <class> <box> <ms>  times between the window of <class> appearing,\n"
                                   "                        each change of its title and the dialog <box> appearing"},
    {"start", 1, runStart, "start <command line>  start a program; later commands look only at its\n"
                           "                        windows and time from its start; it ends with the driver"},
    {"signal", 1, runSignal, "signal <path>         make the empty file <path>"},
    {"waitfile", 2, runWaitFile, "waitfile <path> <ms>  until the file <path> exists"},
    {"waitexit", 1, runWaitExit, "waitexit <ms>         the started program ends with exit code 0"},
    {"waitclass", 3, runWaitClass, "waitclass <class> <title> <ms>  until a window of that class and title exists"},
    {"text", 2, runText, "text <window> <id>    print the text of control <id>; <window> is a title\n"
                         "                        or class:title, here and below"},
    {"waittext", 4, runWaitText, "waittext <window> <id> <fragment> <ms>  until the control's text holds\n"
                                 "                        <fragment> (\"=text\": is exactly text, \"!text\": is not)"},
    {"waitenabled", 3, runWaitEnabled, "waitenabled <window> <id> 0|1  until the control is disabled or enabled"},
    {"answerboxes", 4, runAnswerBoxes, "answerboxes <window> <id> <box title> <ms>  until the control is enabled,\n"
                                       "                        answering each message box <box title> meanwhile"},
    {"click", 2, runClick, "click <window> <id>   press an enabled button"},
    {"command", 2, runCommand, "command <window> <id>  post the command <id> to the window"},
    {"sysclose", 1, runSysClose, "sysclose <window>     post the system command close, as the title bar's\n"
                                 "                        close button does"},
    {"mouseclick", 2, runMouseClick, "mouseclick <window> <id>  a left click in the middle of the control"},
    {"pixel", 4, runPixel, "pixel <window> <id> <x> <y>  print the screen colour at x, y of control <id>\n"
                           "                        (0: the window's client area)"},
    {"settext", 3, runSetText, "settext <window> <id> <text>  replace the text of an enabled control"},
    {"select", 3, runSelect, "select <window> <id> <item>  choose an item of a drop-down list"},
    {"capture", 2, runCapture, "capture <window> <file.bmp>  save the window's pixels as a BMP file"},
    {"box", 2, runBox, "box <title> <fragment>  a message box holding <fragment>: print and answer it"},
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

// Ends the started program if it still runs: a failed run leaves nothing
// behind to slow the runs after it.
void endStartedProgram(Driver& driver)
{
    if (!driver.process || WaitForSingleObject(driver.process, 0) == WAIT_OBJECT_0)
        return;
    fprintf(stderr, "kova_windriver: ending the started program (process %lu)\n", driver.process_id);
    TerminateProcess(driver.process, 1);
    WaitForSingleObject(driver.process, 10000);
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
            endStartedProgram(driver);
            return usage();
        }
        if (!command->run(driver, argv + i + 1)) {
            endStartedProgram(driver);
            return 1;
        }
        i += 1 + command->arg_count;
    }
    if (driver.process)
        CloseHandle(driver.process);
    if (driver.job)
        CloseHandle(driver.job);
    return 0;
}
