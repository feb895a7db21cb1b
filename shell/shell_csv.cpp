// The columns are the union of the objects' paths, in the order the objects give them: a
// path one file has and another lacks (a bound, the details) is placed after the path
// before it in the first file that has it.
#include "shell/shell_csv.h"

#include <algorithm>
#include <set>
#include <vector>

#include "shell/html_chart.h"
#include "shell/shell_labels.h"

// The scalar paths of j under prefix, in order, into *paths; a null at a path is listed
// too, as a figure that can be missing.
static void
scalar_paths(const ShellJson &j, const std::string &prefix, std::vector<std::string> *paths)
{
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it)
            scalar_paths(it.value(), prefix.empty() ? it.key() : prefix + "." + it.key(), paths);
    } else if (!j.is_array()) {
        paths->push_back(prefix);
    }
}

static const ShellJson *
member(const ShellJson *j, const std::string &path)
{
    size_t start = 0;
    while (j != nullptr) {
        if (!j->is_object()) return nullptr;
        size_t dot = path.find('.', start);
        auto it = j->find(path.substr(start, dot == std::string::npos ? dot : dot - start));
        if (it == j->end()) return nullptr;
        j = &*it;
        if (dot == std::string::npos) return j;
        start = dot + 1;
    }
    return nullptr;
}

// One cell, quoted when it holds a comma, a quote or a line break.
static void
put_cell(std::string *out, const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        *out += text;
        return;
    }
    *out += '"';
    for (char c : text) {
        if (c == '"') *out += '"';
        *out += c;
    }
    *out += '"';
}

// A figure as the JSON writes it; a text as itself (invalid UTF-8 replaced, as the JSON
// does; control bytes as \ooo); empty for null or a path the object lacks.
static std::string
cell_text(const ShellJson *j)
{
    if (j == nullptr || j->is_null() || j->is_structured()) return std::string();
    std::string dumped = j->dump(-1, ' ', false, ShellJson::error_handler_t::replace);
    if (!j->is_string()) return dumped;
    // Control bytes (a heading's escape sequence) shown, not sent to the terminal; line
    // breaks and tabs stay, inside the cell's quotes.
    const std::string text = ShellJson::parse(dumped).get<std::string>();
    std::string out;
    std::vector<char> shown(text.size() * 4 + 1);
    for (size_t from = 0; from <= text.size();) {
        size_t to = text.find_first_of("\r\n\t", from);
        if (to == std::string::npos) to = text.size();
        shell_shown(text.substr(from, to - from).c_str(), shown.data(), shown.size());
        out += shown.data();
        if (to < text.size()) out += text[to];
        from = to + 1;
    }
    return out;
}

// The observations the chosen tests flagged, each once (on either chart).
static long long
flagged_count(const ShellJson *file)
{
    const ShellJson *tests = html_doc_at(file, "chart.tests");
    if (tests == nullptr || !tests->is_array()) return 0;
    std::set<long long> points;
    for (const ShellJson &t : *tests) {
        if (!t.is_object() || !html_chart_chosen(file, &t) || !t.contains("points")) continue;
        for (const ShellJson &p : t["points"])
            if (p.is_number_integer()) points.insert(p.get<long long>());
    }
    return static_cast<long long>(points.size());
}

// The object as its row shows it: without the worksheet's figures, with the count of
// flagged observations after the chart's verdict (or at the chart's end).
static ShellJson
row_object(const ShellJson &f)
{
    ShellJson r = ShellJson::object();
    for (auto it = f.begin(); it != f.end(); ++it) {
        if (it.key() == "indices" || it.key() == "bound") continue;
        if (it.key() == "details" && it.value().is_object()) {
            ShellJson d = ShellJson::object();
            for (auto dt = it.value().begin(); dt != it.value().end(); ++dt)
                if (dt.key() != "worksheet") d[dt.key()] = dt.value();
            r["details"] = d;
            continue;
        }
        if (it.key() == "chart" && it.value().is_object()) {
            ShellJson c = ShellJson::object();
            bool placed = false;
            for (auto ct = it.value().begin(); ct != it.value().end(); ++ct) {
                c[ct.key()] = ct.value();
                if (ct.key() == "verdict") {
                    c["flagged"] = flagged_count(&f);
                    placed = true;
                }
            }
            if (!placed) c["flagged"] = flagged_count(&f);
            r["chart"] = c;
            continue;
        }
        r[it.key()] = it.value();
    }
    return r;
}

void
shell_csv_text(const ShellJson *all, std::string *out)
{
    ShellJson rows = ShellJson::array();
    for (const ShellJson &f : *all)
        rows.push_back(row_object(f));
    const ShellJson *files = &rows;
    std::vector<std::string> header;
    for (const ShellJson &f : *files) {
        std::vector<std::string> paths;
        scalar_paths(f, "", &paths);
        size_t pos = 0;
        for (const std::string &p : paths) {
            auto it = std::find(header.begin(), header.end(), p);
            if (it != header.end()) {
                pos = static_cast<size_t>(it - header.begin()) + 1;
            } else {
                header.insert(header.begin() + static_cast<long>(pos), p);
                pos++;
            }
        }
    }
    // A null where another file has an object is that object's columns, left empty.
    std::vector<std::string> columns;
    for (const std::string &p : header) {
        bool parent = false;
        for (const std::string &q : header)
            if (q.size() > p.size() && q.compare(0, p.size(), p) == 0 && q[p.size()] == '.')
                parent = true;
        if (!parent) columns.push_back(p);
    }
    for (size_t k = 0; k < columns.size(); k++) {
        if (k > 0) *out += ',';
        put_cell(out, columns[k]);
    }
    *out += "\r\n";
    for (const ShellJson &f : *files) {
        for (size_t k = 0; k < columns.size(); k++) {
            if (k > 0) *out += ',';
            put_cell(out, cell_text(member(&f, columns[k])));
        }
        *out += "\r\n";
    }
}
