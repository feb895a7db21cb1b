// The shell's HTML report of a file of 1100 values (the program's largest sample), read,
// figured and drawn to /dev/null: it must take under 50 ms. Beside it the same file as
// JSON, and a file of 10^6 values in text, JSON and HTML (bench/report_vs_numpy.py puts
// the last three beside numpy doing the same figures).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "shell/cli.h"
#include "shell/shell_report.h"

// A sample of n values, slightly skewed and drifting, written once to a file of its own.
static const char *
sample_file(int n)
{
    static std::string names[2];
    std::string &name = names[n > 1100 ? 1 : 0];
    if (!name.empty()) return name.c_str();
    char path[] = "/tmp/zorvik_bench_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, "w");
    unsigned long s = 12345;
    for (int i = 0; i < n; i++) {
        s = s * 6364136223846793005UL + 1442695040888963407UL;
        double u = static_cast<double>((s >> 11) + 1) / 9007199254740993.0;
        std::fprintf(f, "%.9g\n", 50.0 - 0.6 * std::log(u) + 0.3 * i / n);
    }
    std::fputs("Q\n", f);
    std::fclose(f);
    name = path;
    return name.c_str();
}

static void
report(benchmark::State &state, int n, int format)
{
    const char *path = sample_file(n);
    if (path == nullptr) {
        state.SkipWithError("no sample file");
        return;
    }
    CliOptions opt{};
    opt.format = format;
    opt.with_lsl = opt.with_usl = 1;
    opt.lsl = 49.0;
    opt.usl = 56.0;
    FILE *null = std::fopen("/dev/null", "w");
    for (auto _ : state)
        if (shell_report_file(path, &opt, null, null) != 0) state.SkipWithError("no report");
    std::fclose(null);
}

static void
BM_HtmlReportOf1100(benchmark::State &state)
{
    report(state, 1100, CLI_HTML);
}
BENCHMARK(BM_HtmlReportOf1100)->Unit(benchmark::kMillisecond);

static void
BM_JsonReportOf1100(benchmark::State &state)
{
    report(state, 1100, CLI_JSON);
}
BENCHMARK(BM_JsonReportOf1100)->Unit(benchmark::kMillisecond);

static void
BM_ReportOfAMillion(benchmark::State &state)
{
    report(state, 1000000, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ReportOfAMillion)
    ->Arg(CLI_TEXT)
    ->Arg(CLI_JSON)
    ->Arg(CLI_HTML)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
