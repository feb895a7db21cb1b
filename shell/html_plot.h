#pragma once
// The HTML report's plot primitives, as inline SVG: straight axes from values to the SVG's
// user units, round ticks and grid lines, frames, clip rectangles, paths, limit lines and
// series of points with their flagged marks. Each plot states its mapping in data-
// attributes and each mark carries the value it stands for, so that a test reads them back.
#include <span>
#include <string>
#include <vector>

#include "shell/html_doc.h"

// A straight mapping of values [lo, hi] onto SVG units [p0, p1].
struct PlotAxis {
    double lo, hi;
    double p0, p1;
};
// Where a plot sits in its SVG, in user units.
struct PlotFrame {
    double left, right, top, bottom;
};

constexpr int PLOT_EACH_MAX = 1100; // up to this many, a series draws every point
constexpr int PLOT_COLUMNS = 640;   // beyond it, the range of each of these columns
constexpr int PLOT_TICKS_MAX = 12;  // ticks of an axis at the most

// v in SVG units; kept within +-1e5 for values far outside the axis.
double html_plot_map(const PlotAxis *a, double v);
// Tick marks, labels and grid lines of a horizontal (x_axis) or vertical axis; whole: only
// whole-number ticks (counts, observation numbers).
void html_plot_ticks(std::string *o, const PlotAxis *a, const PlotFrame *fr, bool x_axis,
                     bool whole);
// The values html_plot_ticks marks on a (PLOT_TICKS_MAX room); returns how many.
int html_plot_tick_values(const PlotAxis *a, bool whole, double *ticks);
// Opens <g class="plot cls"> with the mapping of both axes in data- attributes; the
// caller closes it.
void html_plot_open(std::string *o, const char *cls, const PlotAxis *x, const PlotAxis *y);
// A clip path of the frame, id "c<id>".
void html_plot_clip(std::string *o, int id, const PlotFrame *fr);
void html_plot_frame(std::string *o, const PlotFrame *fr);
// A path through the points (xv[i], yv[i]) in values, clipped to "c<clip>"; a point that
// is not finite lifts the pen.
void html_plot_path(std::string *o, const char *cls, const double *xv, const double *yv, int n,
                    const PlotAxis *x, const PlotAxis *y, int clip);
// A horizontal limit line at the figure at path, labelled at the frame's right end; lines
// drawn top down, each label at least a line below the one before (*label_y_io), for
// limits that coincide.
void html_plot_level(std::string *o, const char *cls, const char *label, const ShellJson *file,
                     const char *path, const PlotAxis *y, const PlotFrame *fr, double *label_y_io);
// Test numbers of a flag mask, bit k - 1 for test k: "1,5".
std::string html_plot_test_numbers(unsigned bits);
// A series v[first..], v[i] at x = number0 + i (its observation number): every point
// when there are few, else the range of each of PLOT_COLUMNS columns. flags[i] holds the
// tests that flagged point i: one red mark each (in columns, the first of a column's), its
// observation number in data-obs and its tests in data-tests, drawn unclipped.
void html_plot_series(std::string *o, const char *cls, std::span<const double> v, size_t first,
                      long long number0, const std::vector<unsigned> &flags, const PlotAxis *x,
                      const PlotAxis *y, int clip);
