// The whole headless program driven by any key sequence: start-up, the main menu, the
// analysis (typed, or replayed from the two batch files of its directory, or with none to
// pick), the picker and the worksheet. At every wait for a key the window stack must be a
// proper list of windows on the page and the cursor on the page; at the end, with the
// files closed and the windows destroyed, no memory block and no file descriptor may be
// left over. Back at the main menu, only the menu and the title window may be open.
//
// Each input byte picks one key; the input's keys run out into a fixed drain sequence
// that leads every screen back to the main menu and out by X. Q and Escape come without
// their scan codes: they end answers and leave the worksheet, but never take one of the
// program's exits (the quit prompts and the Ctrl-C question go by scan code), so the
// process lives on from input to input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#include "app/program.h"
#include "state/run_state.h"
#include "base/keys.h"
#include "tests/fake_platform.h"
#include "tests/refusal.h"
#include "tui/menu.h"
#include "tui/shadow.h"
#include "worksheet/compute.h"

constexpr size_t MAX_KEYS = 300;     // keys taken from one input
constexpr int MAX_DRAIN_TURNS = 400; // drain sequences before the program counts as hung

constexpr uint16_t KEY_Q_BARE = 'q';  // q without its key's scan code
constexpr uint16_t KEY_ESC_BARE = 27; // Escape without its key's scan code

static const uint16_t key_pool[] = {
    KEY_CODE_ENTER,     KEY_CODE_ENTER, KEY_CODE_ENTER, KEY_Q_BARE,
    KEY_ESC_BARE,       KEY_ESC_BARE,   KEY_CODE_UP,    KEY_CODE_DOWN,
    KEY_CODE_DOWN,      KEY_CODE_LEFT,  KEY_CODE_RIGHT, KEY_CODE_HOME,
    KEY_CODE_END,       KEY_CODE_PGUP,  KEY_CODE_PGDN,  KEY_CODE_DELETE,
    KEY_CODE_BACKSPACE, KEY_CODE_TAB,   FAKE_CTRL_C,    0x3B00 /* F1 */,
    0x3920 /* blank */, 0x0000,         0x0081,         0x00E1,
};
// Characters typed on their keys, besides the pool: menu choices, answers and numbers.
static const char typed[] = "aackkbbxnNyY0123456789..--+eE/<>*?|dat1 RUN";

static const uint16_t drain[] = {
    key_code_for_char('k'), KEY_ESC_BARE, KEY_CODE_ENTER,         KEY_Q_BARE,
    KEY_CODE_ENTER,         0x3920,       key_code_for_char('x'),
};

static int drain_turns;   // drain sequences typed for this input
static const char *fault; // the first broken invariant seen, or nullptr

static void
check_invariants()
{
    if (fault == nullptr) fault = stack_fault();
    if (fault == nullptr) fault = page_fault();
    if (fault == nullptr && menu_depth < 0) fault = "more pick-lists closed than opened";
}

// Back at the main menu every screen has given its windows back: the menu lies on the
// title window and nothing else is open.
static void
check_back_at_menu()
{
    check_invariants();
    if (fault == nullptr && (win_top != run.menu_win || run.menu_win == nullptr ||
                             run.menu_win->below != run.screen_win ||
                             run.screen_win->below != nullptr || run.data_win != nullptr))
        fault = "a screen left a window open";
}

// The program waits and the input is used up: check, then type the drain.
static void
on_wait()
{
    check_invariants();
    if (++drain_turns > MAX_DRAIN_TURNS) {
        std::fprintf(stderr, "the program does not come back to the main menu\n");
        std::abort();
    }
    for (uint16_t k : drain)
        fake_type(k);
    fake_set_idle_hook(on_wait);
}

static int
open_descriptors()
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    if (d == nullptr) return -1;
    while (readdir(d) != nullptr)
        n++;
    closedir(d);
    return n;
}

static int16_t
fixed_seed()
{
    return 12345;
}

static char fuzz_dir[] = "/tmp/zorvik_fuzz_XXXXXX";

// Every file the runs left in the working directory.
static void
empty_cwd()
{
    if (DIR *d = opendir(".")) {
        while (const dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlink(e->d_name);
        closedir(d);
    }
}

// The files and the directory, at the end of the process.
static void
remove_fuzz_dir()
{
    if (chdir(fuzz_dir) != 0) return;
    empty_cwd();
    if (chdir("/") == 0) rmdir(fuzz_dir);
}

// Each input starts in the same directory: empty but for two batch files to replay, or
// with none at all, so that what one input wrote never changes what the next one does.
static void
enter_fuzz_dir(bool with_batch_files)
{
    static bool made;
    if (!made) {
        made = true;
        if (mkdtemp(fuzz_dir) == nullptr || chdir(fuzz_dir) != 0) std::abort();
        std::atexit(remove_fuzz_dir);
    }
    empty_cwd();
    if (!with_batch_files) return;
    FILE *f = std::fopen("RUN1.DAT", "w");
    std::fputs("12.5\n3\n7\n7.25\n9\nQ\n", f);
    std::fclose(f);
    f = std::fopen("RUN2.DAT", "w");
    std::fputs("\xEF\xBB\xBF"
               "1e3\n1e-3\nline\n5\n",
               f);
    std::fclose(f);
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    enter_fuzz_dir(size % 8 != 7); // one length in eight finds no batch file to pick
    simulate_set_seed_source(fixed_seed);
    const long live = mem_live_blocks();
    const int fds = open_descriptors();
    fault = nullptr;
    drain_turns = 0;

    fake_reset();
    run = RunState{};
    fake_type(KEY_CODE_ENTER); // the start-up's key window
    for (size_t i = 0; i < size && i < MAX_KEYS; i++) {
        uint8_t b = data[i];
        constexpr size_t POOL = sizeof key_pool / sizeof key_pool[0];
        if (b < POOL)
            fake_type(key_pool[b]);
        else
            fake_type(key_code_for_char(typed[(b - POOL) % (sizeof typed - 1)]));
    }
    fake_set_idle_hook(on_wait);
    program_start();
    while (main_menu_once() != SC_X)
        check_back_at_menu();
    check_back_at_menu();

    // What the exit path does, without ending the process.
    close_all_files();
    while (win_top != nullptr)
        win_destroy(win_top);
    shadow_placement = 0;
    fake_reset();
    if (fault != nullptr) {
        std::fprintf(stderr, "invariant broken: %s\n", fault);
        std::abort();
    }
    if (mem_live_blocks() != live) {
        std::fprintf(stderr, "%ld memory blocks left over\n", mem_live_blocks() - live);
        std::abort();
    }
    if (open_descriptors() != fds) {
        std::fprintf(stderr, "a file was left open\n");
        std::abort();
    }
    return 0;
}
