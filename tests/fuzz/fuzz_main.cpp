// Runs a fuzz target without libFuzzer: over the files named on the command line (a
// directory stands for the files in it, a kept corpus), or else over a fixed series of
// pseudo-random inputs, so that every test run exercises the target (under the
// sanitizers too) and a failure can be replayed exactly.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static uint64_t rng_state = 0x9E3779B97F4A7C15ull; // fixed: every run sees the same inputs

static uint64_t
rng_next()
{
    rng_state ^= rng_state << 13;
    rng_state ^= rng_state >> 7;
    rng_state ^= rng_state << 17;
    return rng_state;
}

static int
run_file(const char *path)
{
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    std::vector<uint8_t> data;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        data.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    LLVMFuzzerTestOneInput(data.data(), data.size());
    return 0;
}

// A directory's files in name order, so that every run replays them alike.
static int
run_dir(const char *path)
{
    DIR *d = opendir(path);
    if (d == nullptr) {
        std::fprintf(stderr, "cannot list %s\n", path);
        return 1;
    }
    std::vector<std::string> names;
    while (const dirent *e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    int failed = 0;
    for (const std::string &n : names)
        failed |= run_file((std::string(path) + "/" + n).c_str());
    std::printf("%zu inputs from %s\n", names.size(), path);
    return failed;
}

int
main(int argc, char **argv)
{
    if (argc > 1) {
        // Made absolute first: a target may change the working directory.
        std::vector<std::string> paths;
        for (int i = 1; i < argc; i++) {
            char *full = realpath(argv[i], nullptr);
            paths.push_back(full != nullptr ? full : argv[i]);
            std::free(full);
        }
        int failed = 0;
        for (const std::string &path : paths) {
            struct stat st;
            bool dir = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            failed |= dir ? run_dir(path.c_str()) : run_file(path.c_str());
        }
        return failed;
    }
    const char *env = std::getenv("FUZZ_RUNS");
    long runs = env != nullptr ? std::atol(env) : 20000;
    std::vector<uint8_t> buf;
    for (long r = 0; r < runs; r++) {
        size_t len = rng_next() % 600;
        buf.resize(len);
        // Mostly printable text with some control and high bytes: what the parsers see.
        for (size_t i = 0; i < len; i++) {
            uint64_t x = rng_next();
            buf[i] = (x & 7) == 0 ? static_cast<uint8_t>(x >> 8)
                                  : static_cast<uint8_t>(32 + (x >> 8) % 95);
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("%ld inputs\n", runs);
    return 0;
}
