// zorvik_html_page FIXTURE.json: the HTML report of the file objects in FIXTURE.json (an
// array, as --format json writes it), each with its values in a "values" array of its own
// (taken out before the page is drawn), dated SOURCE_DATE_EPOCH. The browser test draws
// objects with keys the program does not write yet, or in combinations it rarely does.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/shell_html.h"

int
main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorvik_html_page FIXTURE.json\n");
        return 2;
    }
    FILE *f = std::fopen(argv[1], "rb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::string text;
    char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, got);
    std::fclose(f);
    ShellJson files = ShellJson::parse(text, nullptr, false);
    if (!files.is_array()) {
        std::fprintf(stderr, "%s: not a JSON array\n", argv[1]);
        return 1;
    }
    std::string pages;
    time_t when = shell_html_date();
    for (ShellJson &file : files) {
        std::vector<double> values;
        if (file.contains("values")) {
            for (const ShellJson &v : file["values"])
                values.push_back(v.get<double>());
            file.erase("values");
        }
        shell_html_page(&file, values, when, &pages);
    }
    std::string doc;
    shell_html_document(&pages, &doc);
    std::fwrite(doc.data(), 1, doc.size(), stdout);
    return 0;
}
