// The parts of the platform that need no terminal: the working directory and the
// directory search, the same for the program and the tests.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

FILE *
plat_open_file(const char *name, int write)
{
    // Non-blocking for the open only, so that a FIFO cannot stall it.
    // A name written to is a file of this directory, never where a link points. It is
    // opened for reading too where it may be, so that a failed write can find the end of
    // the last whole line (plat_close_whole_lines).
    int flags = write ? O_RDWR | O_CREAT | O_NOFOLLOW : O_RDONLY;
    int fd = open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && write && errno == EACCES)
        fd = open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (write && ftruncate(fd, 0) != 0) ||
        fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return nullptr;
    }
    FILE *f = fdopen(fd, write ? "w" : "r");
    if (f == nullptr) close(fd);
    return f;
}

int
plat_close_whole_lines(FILE *f)
{
    // The stream's buffer may still hold part of a line, which fclose tries once more to
    // write; the cut comes after that, through a descriptor of our own.
    int fd = dup(fileno(f));
    std::fclose(f);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    off_t keep = 0; // the end of the last line that reached the disk whole
    char buf[512];
    for (off_t pos = st.st_size; pos > 0 && keep == 0;) {
        size_t n = pos < static_cast<off_t>(sizeof buf) ? static_cast<size_t>(pos) : sizeof buf;
        pos -= static_cast<off_t>(n);
        if (pread(fd, buf, n, pos) != static_cast<ssize_t>(n)) {
            close(fd); // write-only, or unreadable: left as it is
            return -1;
        }
        for (size_t i = n; i-- > 0;)
            if (buf[i] == '\n') {
                keep = pos + static_cast<off_t>(i) + 1;
                break;
            }
    }
    int rc = keep == st.st_size ? 0 : ftruncate(fd, keep);
    close(fd);
    return rc == 0 ? 0 : -1;
}

int
plat_current_dir(char *buf, int len)
{
    char path[4096];
    if (getcwd(path, sizeof path) == nullptr) return -1;
    const char *p = path;
    while (*p == '/')
        p++;
    if (static_cast<int>(std::strlen(p)) >= len) return -1;
    std::strcpy(buf, p);
    return 0;
}

// DOS-style match, letter case ignored: "*" any run, "?" any one character.
static bool
name_matches(const char *pat, const char *name)
{
    for (; *pat; pat++, name++) {
        if (*pat == '*') {
            for (const char *n = name;; n++) {
                if (name_matches(pat + 1, n)) return true;
                if (*n == '\0') return false;
            }
        }
        if (*name == '\0') return false;
        if (*pat != '?' && std::tolower(static_cast<unsigned char>(*pat)) !=
                               std::tolower(static_cast<unsigned char>(*name)))
            return false;
    }
    return *name == '\0';
}

int
plat_find_next(PlatFind *find, char *name_out)
{
    DIR *dir = static_cast<DIR *>(find->dir);
    if (dir == nullptr) return -1;
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        if (std::strlen(e->d_name) >= PLAT_NAME_MAX) continue;
        if (!name_matches(find->pattern, e->d_name)) continue;
        // Only regular files (a link to one counts), never directories or devices.
        struct stat st;
        if (stat(e->d_name, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::strcpy(name_out, e->d_name);
        return 0;
    }
    plat_find_close(find);
    return -1;
}

void
plat_find_close(PlatFind *find)
{
    if (find->dir != nullptr) closedir(static_cast<DIR *>(find->dir));
    find->dir = nullptr;
}

int
plat_find_first(const char *pattern, PlatFind *find, char *name_out)
{
    find->dir = nullptr;
    if (std::strlen(pattern) >= sizeof find->pattern) return -1;
    std::strcpy(find->pattern, pattern);
    find->dir = opendir(".");
    if (find->dir == nullptr) return -1;
    return plat_find_next(find, name_out);
}
