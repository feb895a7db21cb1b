#pragma once
// Test scaffolding of the sample-data analysis: a fresh temporary current directory
// with the start-up's dialogue window, files in and out of it, and key scripts in
// stages that look at the screen each time the program waits for more keys.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/program.h"
#include "state/run_state.h"
#include "tests/fake_platform.h"
#include "base/keys.h"
#include "tui/shadow.h"
#include "tui/win.h"

// Keys as typed: characters as themselves ('\r' Enter, '\x1b' Escape, '\b' Backspace).
inline void
type_keys(const std::string &keys)
{
    for (char c : keys)
        fake_type(key_code_for_char(static_cast<unsigned char>(c)));
}

// The whole screen's characters, one line a row.
inline std::string
screen_text()
{
    std::string s;
    for (int r = 0; r < PLAT_ROWS; r++)
        s += fake_row_text(r) + "\n";
    return s;
}

inline std::string
read_file(const char *name)
{
    std::string s;
    FILE *f = std::fopen(name, "rb");
    if (f == nullptr) return "<missing>";
    int c;
    while ((c = std::getc(f)) != EOF)
        s += static_cast<char>(c);
    std::fclose(f);
    return s;
}

inline void
write_file(const char *name, const std::string &content)
{
    FILE *f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr) << name;
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

// Names in the current directory, sorted, without "." and "..".
inline std::vector<std::string>
dir_entries()
{
    std::vector<std::string> names;
    DIR *d = opendir(".");
    while (const dirent *e = d != nullptr ? readdir(d) : nullptr) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    if (d != nullptr) closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Staged script: when the keys typed so far run out, the screen is kept in `shots`,
// and the next stage's keys are typed (after its action, when it has one).
struct Stage {
    std::string keys;
    void (*action)(); // or nullptr
};
inline std::vector<Stage> stages;
inline std::vector<std::string> shots;

inline void
stage_hook()
{
    shots.push_back(screen_text());
    if (stages.empty()) return;
    Stage s = stages.front();
    stages.erase(stages.begin());
    if (s.action != nullptr) s.action();
    type_keys(s.keys);
    fake_set_idle_hook(stage_hook);
}

// Types first now; every later stage waits for the program to run out of keys.
inline void
script(const std::string &first, std::vector<Stage> later)
{
    shots.clear();
    stages = later;
    type_keys(first);
    fake_set_idle_hook(stage_hook);
}

class SampleDirTest : public testing::Test {
  protected:
    void SetUp() override
    {
        while (win_top != nullptr)
            win_destroy(win_top);
        shadow_placement = 0;
        run = RunState{};
        fake_reset();
        ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
        std::snprintf(dir, sizeof dir, "/tmp/zorvik_an_XXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
        run_state_defaults();
        run.screen_win =
            win_open(0, 0, 23, 78, 7, 1, 1, 7, 1, " Capability Statistics ", 7, 1, "", 7, 1);
    }
    void TearDown() override
    {
        close_all_files();
        while (win_top != nullptr)
            win_destroy(win_top);
        ASSERT_EQ(chdir(old_dir), 0);
        std::string cmd = std::string("rm -rf '") + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    char old_dir[4096];
    char dir[64];
};
