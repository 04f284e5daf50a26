// Plot: one drawing code per plot on a cairo context; the surface decides the
// format. The bytes collect in memory; the caller writes them checked.
#include "results/Plot.h"

#include "results/CheckedOutput.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <strings.h>

namespace {

using DrawFn = std::function<void(cairo_t*)>;

struct Rgb {
    double r, g, b;
};
const Rgb StageColors[StageLineCount] = {{0.20, 0.40, 0.80}, {0.90, 0.55, 0.10}, {0.30, 0.70, 0.30}, {0.80, 0.25, 0.25},
                                         {0.55, 0.40, 0.75}, {0.55, 0.35, 0.25}, {0.70, 0.70, 0.70}};

// Cairo calls this once for each chunk it produces, so the chunks are appended in order. The
// closure is the string that DrawPlot handed over; any status but success would stop cairo's
// output.
cairo_status_t Collect(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The drawing onto a width x height surface of the format, its bytes into *bytes.
bool DrawPlot(PlotFormat format, int width, int height, const DrawFn& draw, std::string* bytes, std::string* error)
{
    // Collect only appends, so bytes left from an earlier call would end up in front of the
    // picture.
    bytes->clear();
    // Refused before a surface exists, so there is nothing of cairo's to release on this path.
    if (format == PlotFormat::Unknown) {
        *error = "a plot's name must end in .png, .svg or .pdf";
        return false;
    }
    std::string* out = bytes;
    // The image surface keeps its pixels until they are encoded below. The SVG and PDF surfaces
    // get the stream at creation and may write to it until they are finished, so *out has to
    // outlive them.
    cairo_surface_t* surface = format == PlotFormat::Png ? cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)
                               : format == PlotFormat::Svg
                                   ? cairo_svg_surface_create_for_stream(Collect, out, width, height)
                                   : cairo_pdf_surface_create_for_stream(Collect, out, width, height);
    // A surface that could not be made is an inert error object in cairo, and drawing on it does
    // nothing. That is why no call is tested here and the status is read once at the end.
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    cairo_status_t status =
        format == PlotFormat::Png ? cairo_surface_write_to_png_stream(surface, Collect, out) : CAIRO_STATUS_SUCCESS;
    cairo_surface_finish(surface);   // SVG and PDF are written out here
    // The PNG writer returns its failure directly, while a failed SVG or PDF stream shows only in
    // the surface's status. An error already found is kept, and the status has to be read before
    // the surface is destroyed.
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    *error = std::string("cairo could not draw the plot: ") + cairo_status_to_string(status);
    return false;
}

void SetColor(cairo_t* cr, const Rgb& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// The y is the text's baseline and the colour is whatever source is set. alignX is the share of
// the advance that lies left of x: 0 starts there, 0.5 centres, 1 ends there. With an advance of
// 40, x 100 and alignX 0.5 the text starts at 80.
void Text(cairo_t* cr, double x, double y, const std::string& text, double size, double alignX = 0.0, bool bold = false)
{
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    cairo_move_to(cr, x - alignX * e.x_advance, y);
    cairo_show_text(cr, text.c_str());
}

// Text right-aligned at x, its size lowered until it fits in maxWidth.
void TextFitted(cairo_t* cr, double x, double y, const std::string& text, double size, double maxWidth)
{
    // Measured in the same regular face that Text will draw with; a bold measure here would give
    // the wrong width.
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // The advance grows about in proportion to the size, so one scaling is enough: a name 500 wide
    // at size 11 with room for 324 is drawn at about 7.1. Text that fits keeps its size.
    if (e.x_advance > maxWidth) size *= maxWidth / e.x_advance;
    Text(cr, x, y, text, size, 1.0);
}

void Line(cairo_t* cr, double x0, double y0, double x1, double y1, double width, bool dashed = false)
{
    const double dash[] = {6.0, 4.0};
    // A count of 0 turns dashing off, so a solid line does not depend on what was drawn before.
    cairo_set_dash(cr, dash, dashed ? 2 : 0, 0.0);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    // The dash is state of the context. Left on, it would also break up outlines that callers
    // stroke themselves, such as the one around the stage bar in DrawFrames.
    cairo_set_dash(cr, dash, 0, 0.0);
}

// Has to come first in a drawing, because the paint covers the whole surface. An RGB24 image
// starts out black and an SVG or PDF page has no ground of its own. The grey of the subtitle stays
// set, so callers choose their own colour next.
void Background(cairo_t* cr, const std::string& title, const std::string& subtitle)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    Text(cr, 20, 28, title, 16, 0.0, true);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    Text(cr, 20, 48, subtitle, 11);
}

// A step of 1, 2 or 5 times a power of ten giving about five ticks up to top.
double NiceStep(double top)
{
    // Needs a top above 0, since the logarithm has no value there; DrawFrames keeps both of its
    // tops positive. For a top of 12 raw is 2.4 and power 1, so the step is 5 and the ticks are 0,
    // 5 and 10.
    const double raw = top / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    // Reached when raw is more than five times the power: a top of 33 gives raw 6.6, and the step
    // becomes 10.
    return 10.0 * power;
}

// The default %g drops trailing zeros, so ticks read 5 and 0.5 rather than 5.000000. Text beyond
// 63 characters is cut by snprintf.
std::string Number(double value, const char* format = "%g")
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A rectangle in the surface's units, x and y being its upper left corner; y grows downwards.
struct Box {
    double x, y, w, h;
};

// Ticks, grid and the axis's label on the left side of box for 0..top.
void ValueAxis(cairo_t* cr, const Box& b, double top, const std::string& label)
{
    const double step = NiceStep(top);
    // v collects rounding errors as the steps add up; the small slack keeps a last tick that falls
    // on top from being lost.
    for (double v = 0.0; v <= top * 1.0001; v += step) {
        // Counted up from the bottom edge, because cairo's y grows downwards: 0 lies at b.y + b.h
        // and top at b.y.
        const double y = b.y + b.h - v / top * b.h;
        cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
        Line(cr, b.x, y, b.x + b.w, y, 1.0);
        cairo_set_source_rgb(cr, 0, 0, 0);
        Text(cr, b.x - 6, y + 4, Number(v), 11, 1.0);
    }
    // The label is drawn around a moved origin, turned a quarter to the left so that it reads
    // upwards. The restore undoes both, or everything drawn later would be turned as well.
    cairo_save(cr);
    cairo_translate(cr, b.x - 48, b.y + b.h / 2);
    cairo_rotate(cr, -M_PI / 2);
    Text(cr, 0, 0, label, 12, 0.5);
    cairo_restore(cr);
    // The axis lines come after the grid so that the pale line at 0 does not cover the lower one.
    cairo_set_source_rgb(cr, 0, 0, 0);
    Line(cr, b.x, b.y, b.x, b.y + b.h, 1.0);
    Line(cr, b.x, b.y + b.h, b.x + b.w, b.y + b.h, 1.0);
}

void DrawFrames(cairo_t* cr, const FramePlot& p)
{
    Background(cr, p.title, p.subtitle);
    const Box b{80, 80, 660, 450};
    // Stays 0 for a run without frames; the floor of 1e-6 in top then keeps the divisions by it
    // defined.
    double maxMs = 0.0;
    for (size_t i = 0; i < p.count; i++) maxMs = std::max(maxMs, p.frameMs[i]);
    // Rare long frames would flatten the rest: the axis stops at twice p95 and
    // taller frames are drawn at its top.
    const double top = std::max(1e-6, std::min(maxMs, 2.0 * p.p95Ms) * 1.08);
    // With p95 at 10 ms and a longest frame of 100 ms, top is 20 times 1.08, or 21.6, with ticks
    // every 5 ms. With a longest frame of 12 ms it is 12.96 and nothing is cut off.
    ValueAxis(cr, b, top, "frame time (ms)");
    Text(cr, b.x + b.w / 2, b.y + b.h + 36, "frame of the measured run", 12, 0.5);
    // The count is raised to 1 here and in the division below, so an empty run gets the single
    // tick 0. For 1200 frames the step is 500, and frame 500 stands at 80 + 500 / 1200 * 660 =
    // 355.
    const double xStep = NiceStep(double(std::max<size_t>(p.count, 1)));
    for (double f = 0.0; f <= double(p.count); f += xStep)
        Text(cr, b.x + f / std::max<size_t>(p.count, 1) * b.w, b.y + b.h + 16, Number(f), 11, 0.5);
    SetColor(cr, StageColors[0]);
    cairo_set_line_width(cr, 1.0);
    for (size_t i = 0; i < p.count; i++) {
        // Each frame sits in the middle of its share of the width, so a single frame lands at the
        // box's centre. The loop does not run for a count of 0, so the division needs no guard.
        const double x = b.x + (double(i) + 0.5) / double(p.count) * b.w;
        const double y = b.y + b.h - std::min(p.frameMs[i], top) / top * b.h;
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    // The whole curve is one path stroked once, with the colour and width set before the loop.
    cairo_stroke(cr);
    const struct {
        double ms;
        const char* name;
        Rgb color;
    } marks[] = {{p.medianMs, "median", {0.1, 0.6, 0.1}}, {p.p95Ms, "p95", {0.85, 0.2, 0.1}}};
    // Drawn after the curve, so that the dashed lines and their figures stay readable over a dense
    // run.
    for (const auto& m : marks) {
        const double y = b.y + b.h - m.ms / top * b.h;
        SetColor(cr, m.color);
        Line(cr, b.x, y, b.x + b.w, y, 2.0, true);
        Text(cr, b.x + b.w - 4, y - 5, std::string(m.name) + " " + Number(m.ms, "%.3f") + " ms", 12, 1.0, true);
    }
    // Tells the reader that the curve was cut. With top at 21.6 and a longest frame of 100 ms it
    // names both figures; without cut frames the note is left out.
    if (maxMs > top) {
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        Text(cr, b.x + 4, b.y - 6,
             "frames over " + Number(top, "%.1f") + " ms drawn at the top (longest " + Number(maxMs, "%.1f") + " ms)",
             11);
    }
    // The frame's stages as one bar of 100 %.
    const Box bar{762, 80, 50, 450};
    // The lower edge of the next stage. It moves up by each stage's height, so the first stage
    // stands at the bottom.
    double y = bar.y + bar.h;
    for (int s = 0; s < StageLineCount; s++) {
        // A share of 25 % is 112.5 units of the 450. A negative share gets no height, which keeps
        // the stack from running backwards, but its label still prints the figure itself.
        const double h = std::max(0.0, p.sharePercent[s]) / 100.0 * bar.h;
        SetColor(cr, StageColors[s]);
        cairo_rectangle(cr, bar.x, y - h, bar.w, h);
        cairo_fill(cr);
        y -= h;
        // The legend's swatch uses the colour still set from the bar segment, so it has to be
        // filled before the switch to black for the text.
        cairo_rectangle(cr, 826, 90 + 22 * s, 12, 12);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        Text(cr, 842, 101 + 22 * s, Number(p.sharePercent[s], "%.1f") + " % " + StageLineNames[s], 10);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, bar.x, bar.y, bar.w, bar.h);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    Text(cr, bar.x + bar.w / 2, bar.y + bar.h + 16, "share of", 11, 0.5);
    Text(cr, bar.x + bar.w / 2, bar.y + bar.h + 30, "the frame", 11, 0.5);
}

// Frame rates of the scenes span three decades (1000 objects against one), so
// the fps axis is logarithmic: equal ratios are equal lengths, as the score's
// geometric mean treats them.
struct LogAxis {
    double lo, hi;   // powers of ten around the values
    double x0, width;
    // Values under lo, 0 among them, land on x0, which also keeps the logarithm defined. Values
    // over hi are not held back and fall beyond the width. On an axis from 10 to 1000 with x0 340
    // and width 620, a value of 100 lies halfway, at 650.
    double At(double v) const
    {
        return x0 + (std::log10(std::max(v, lo)) - std::log10(lo)) / std::log10(hi / lo) * width;
    }
};

// The powers of ten around the positive values (1 to 10 when there are none);
// the lowest value lies above the axis's start, so that every bar has a length.
LogAxis AxisOver(const std::vector<double>& values, double x0, double width)
{
    // A lo of 0 means that no positive value has been seen yet, so the first one is taken as it
    // is.
    double lo = 0.0, hi = 0.0;
    for (double v : values)
        if (v > 0.0) lo = lo > 0.0 ? std::min(lo, v) : v, hi = std::max(hi, v);
    // Without a positive value both ends become 1, which the rounding below widens to 0.1 and 10.
    if (lo <= 0.0) lo = hi = 1.0;
    // The factors move an exact power of ten off its own end: a lowest value of 100 starts the
    // axis at 10, and a highest of 1000 ends it at 10000. So hi stays above lo even for a single
    // value, and At never divides by log10(1).
    lo = std::pow(10.0, std::floor(std::log10(lo * 0.9999)));
    hi = std::pow(10.0, std::ceil(std::log10(hi * 1.0001)));
    return LogAxis{lo, hi, x0, width};
}

// The 1, 2, 5 grid of a log axis across box, its figures below the box (the
// 2 and 5 unlabelled when more than three decades leave them no room) and the
// axis's caption under them.
void LogGrid(cairo_t* cr, const LogAxis& axis, const Box& b, const std::string& caption)
{
    // The slack lets exactly three decades, such as 1 to 1000, keep the labels at 2 and 5 despite
    // rounding.
    const bool crowded = axis.hi / axis.lo > 1000.0 * 1.0001;
    // The last decade is hi itself. It draws only its own line, because 2 times hi already meets
    // the break below.
    for (double decade = axis.lo; decade < axis.hi * 1.0001; decade *= 10.0)
        for (double m : {1.0, 2.0, 5.0}) {
            const double v = decade * m;
            if (v > axis.hi * 1.0001) break;
            const double x = axis.At(v);
            cairo_set_source_rgb(cr, m == 1.0 ? 0.75 : 0.9, m == 1.0 ? 0.75 : 0.9, m == 1.0 ? 0.75 : 0.9);
            Line(cr, x, b.y, x, b.y + b.h, 1.0);
            cairo_set_source_rgb(cr, 0, 0, 0);
            if (m == 1.0 || !crowded) Text(cr, x, b.y + b.h + 16, Number(v), 11, 0.5);
        }
    Text(cr, b.x + b.w / 2, b.y + b.h + 36, caption, 12, 0.5);
}

// The value axis's lines on the left and at the bottom of box.
void AxisLines(cairo_t* cr, const Box& b)
{
    cairo_set_source_rgb(cr, 0, 0, 0);
    Line(cr, b.x, b.y, b.x, b.y + b.h, 1.0);
    Line(cr, b.x, b.y + b.h, b.x + b.w, b.y + b.h, 1.0);
}

// A whisker from lo to hi at height mid, its caps reaching half up and down.
void Whisker(cairo_t* cr, double lo, double hi, double mid, double half, double width)
{
    Line(cr, lo, mid, hi, mid, width);
    Line(cr, lo, mid - half, lo, mid + half, width);
    Line(cr, hi, mid - half, hi, mid + half, width);
}

void DrawSuite(cairo_t* cr, const SuitePlot& p)
{
    Background(cr, p.title, p.subtitle);
    const Box b{340, 70, 620, 470};
    // The score and both whisker ends go in with the medians, so that all of them fit the axis.
    // The single runs are not added and count on lying between low and high. low and high need an
    // entry for each fps.
    std::vector<double> values{p.score};
    for (size_t i = 0; i < p.fps.size(); i++) values.insert(values.end(), {p.fps[i], p.low[i], p.high[i]});
    const LogAxis axis = AxisOver(values, b.x, b.w);
    LogGrid(cr, axis, b,
            "frames per second, log scale (bar: median run; whisker: slowest to fastest run; dots: every run)");
    // At least 1, so that a suite without scenes does not divide by 0.
    const size_t n = std::max<size_t>(p.names.size(), 1);
    const double row = b.h / double(n);
    for (size_t i = 0; i < p.names.size(); i++) {
        const double mid = b.y + row * (double(i) + 0.5);
        // Ten scenes give rows of 47 and bars at the limit of 22; with 20 scenes the row is 23.5
        // and the bar 14.1.
        const double barH = std::min(row * 0.6, 22.0);
        SetColor(cr, StageColors[0]);
        // The bar starts at the axis's lower end, not at 0 fps, so bar lengths compare ratios. An
        // fps of 0 gives a bar of width 0.
        cairo_rectangle(cr, b.x, mid - barH / 2, axis.At(p.fps[i]) - b.x, barH);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        const double hi = axis.At(p.high[i]);
        Whisker(cr, axis.At(p.low[i]), hi, mid, barH / 3, 1.5);
        // runFps may have fewer entries than there are scenes; a scene beyond its end is drawn
        // without dots.
        if (i < p.runFps.size()) {
            cairo_set_source_rgb(cr, 0.85, 0.45, 0.0);
            const std::vector<double>& runs = p.runFps[i];
            for (size_t k = 0; k < runs.size(); k++) {
                // A log axis has no place for 0, and At would put such a run at the left edge as
                // if it were a figure.
                if (runs[k] <= 0.0) continue;
                // Spread over the bar's height in run order, so that equal figures stay apart.
                const double y = mid - barH / 3 +
                                 (runs.size() > 1 ? 2.0 * barH / 3 * double(k) / double(runs.size() - 1) : barH / 3);
                // The strokes and fills before this leave the path empty. With a current point
                // left over, cairo would join it to the arc by a line. For a bar 21 high, three
                // runs lie at 7 above, on and 7 below the middle, and a single run on the middle.
                cairo_arc(cr, axis.At(runs[k]), y, std::min(2.5, barH / 6), 0.0, 2.0 * M_PI);
                cairo_fill(cr);
            }
            cairo_set_source_rgb(cr, 0, 0, 0);
        }
        TextFitted(cr, b.x - 8, mid + 4, p.names[i], std::min(11.0, row * 0.7), b.x - 16);
        // Starts beyond the whisker's right end, so that the figure is not struck through by it.
        Text(cr, hi + 6, mid + 4, Number(p.fps[i], "%.1f"), std::min(10.0, row * 0.6));
    }
    // The score's line is drawn after the bars so that it stays visible across them.
    const double x = axis.At(p.score);
    cairo_set_source_rgb(cr, 0.85, 0.2, 0.1);
    Line(cr, x, b.y - 4, x, b.y + b.h, 2.0, true);
    Text(cr, x, b.y - 8, "score " + Number(p.score, "%.1f") + " (geometric mean of the scenes' fps)", 12, 0.5, true);
    AxisLines(cr, b);
}

// The report chart's colours, one per result in this order: far apart in hue
// and lightness, so that neighbouring bars stay apart.
const Rgb ResultColors[ReportColorCount] = {{0.12, 0.47, 0.71}, {1.00, 0.50, 0.05}, {0.17, 0.63, 0.17},
                                            {0.84, 0.15, 0.16}, {0.58, 0.40, 0.74}, {0.55, 0.34, 0.29},
                                            {0.89, 0.47, 0.76}, {0.09, 0.75, 0.81}};

// The report chart's frame: title, a legend of LegendColumns a row, then the
// groups (a bar per result, GroupGap between groups) beside the scenes' names.
constexpr int LegendTop = 62, LegendRow = 20, LegendColumns = 4, ChartLeft = 330, ChartRight = 40, GroupGap = 10;

// Bars get thinner as results are added, so that a group grows slowly: 2 results take 32, 4 take
// 48, 6 take 54 and 8 take 56, before GroupGap. DrawReport leaves out the figures on bars under 9.
int BarHeight(size_t results) { return results <= 2 ? 16 : results <= 4 ? 12 : results <= 6 ? 9 : 7; }

// The chart's geometry, worked out once by FrameOf. LayoutReportChart hands out its layout and
// DrawReport draws from the same values, so the reported rectangles are the ones in the picture.
struct ChartFrame {
    Box box;
    LogAxis axis;
    int barH, groupH;
    ReportChartLayout layout;
};

ChartFrame FrameOf(const ReportChart& c)
{
    ChartFrame f{};
    const size_t n = c.results.size();
    // Rounded up: 4 results need one row, 5 need two, and none need none.
    const int legendRows = int((n + LegendColumns - 1) / LegendColumns);
    const int columnWidth = (ReportChartWidth - 40) / LegendColumns;
    f.barH = BarHeight(n);
    f.groupH = int(n) * f.barH + GroupGap;
    // With 3 results there is one legend row, so the groups start at 62 + 20 + 14 = 96; each group
    // is 3 * 12 + 10 = 46 high.
    const int top = LegendTop + legendRows * LegendRow + 14;
    f.box = Box{double(ChartLeft), double(top), double(ReportChartWidth - ChartLeft - ChartRight),
                double(int(c.scenes.size()) * f.groupH)};
    std::vector<double> values;
    // slowest and fastest are read at the indices of fps and need the same shape. The zeros of
    // missing scenes do no harm, because AxisOver looks only at positive values.
    for (size_t s = 0; s < c.fps.size(); s++)
        for (size_t r = 0; r < c.fps[s].size(); r++)
            values.insert(values.end(), {c.fps[s][r], c.slowest[s][r], c.fastest[s][r]});
    f.axis = AxisOver(values, f.box.x, f.box.w);
    ReportChartLayout& l = f.layout;
    // The 50 below the box hold LogGrid's figures at 16 and its caption at 36.
    l.height = top + int(f.box.h) + 50;
    // Filled row by row: with columns 240 wide, the sixth result goes to the second column of the
    // second row, at x 260 and y 82.
    for (size_t r = 0; r < n; r++)
        l.legend.push_back(ChartRect{20 + int(r % LegendColumns) * columnWidth,
                                     LegendTop + int(r / LegendColumns) * LegendRow, 12, 12});
    for (size_t s = 0; s < c.scenes.size(); s++) {
        std::vector<ChartRect> bars;
        for (size_t r = 0; r < n; r++) {
            // A scene or result that the figures do not cover counts as missing, so bars still
            // gets an entry for each scene and result, as DrawReport's indexing needs.
            const double fps = s < c.fps.size() && r < c.fps[s].size() ? c.fps[s][r] : 0.0;
            // Width 0 is kept for a missing scene, which DrawReport tests for; a present one is
            // therefore at least 1 wide, however short its bar.
            const int width = fps > 0.0 ? std::max(1, int(std::lround(f.axis.At(fps) - f.box.x))) : 0;
            // Half the gap lies above the group, and one unit of barH is left free between bars.
            // With 3 results, the third bar of the second scene has y 96 + 46 + 5 + 24 = 171 and
            // height 11.
            bars.push_back(
                ChartRect{ChartLeft, top + int(s) * f.groupH + GroupGap / 2 + int(r) * f.barH, width, f.barH - 1});
        }
        l.bars.push_back(bars);
    }
    return f;
}

void DrawReport(cairo_t* cr, const ReportChart& c, const ChartFrame& f)
{
    Background(cr, c.title, c.subtitle);
    const Box& b = f.box;
    const int columnWidth = (ReportChartWidth - 40) / LegendColumns;
    for (size_t r = 0; r < c.results.size(); r++) {
        const ChartRect& sw = f.layout.legend[r];
        SetColor(cr, ResultColors[r % ReportColorCount]);
        cairo_rectangle(cr, sw.x, sw.y, sw.w, sw.h);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        // A long name is cut at its column's edge instead of running into the next swatch. A clip
        // can only shrink, so the restore is what gives the full area back.
        cairo_save(cr);
        cairo_rectangle(cr, sw.x + 18, sw.y - 4, columnWidth - 24, LegendRow);
        cairo_clip(cr);
        Text(cr, sw.x + 18, sw.y + 11, c.results[r], 12);
        cairo_restore(cr);
    }
    LogGrid(cr, f.axis, b, "frames per second, log scale (bar: headline fps; whisker: slowest to fastest run)");
    for (size_t s = 0; s < c.scenes.size(); s++) {
        const double groupTop = b.y + double(s) * f.groupH;
        // Separators stand between groups only, and start at 8 so that they also part the scenes'
        // names.
        if (s > 0) {
            cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
            Line(cr, 8, groupTop, b.x + b.w, groupTop, 1.0);
        }
        cairo_set_source_rgb(cr, 0, 0, 0);
        TextFitted(cr, b.x - 8, groupTop + f.groupH / 2.0 + 4, c.scenes[s], 11, b.x - 16);
        for (size_t r = 0; r < c.results.size(); r++) {
            const ChartRect& bar = f.layout.bars[s][r];
            const double mid = bar.y + bar.h / 2.0;
            // A missing scene has no figures to place, so the word replaces bar, whisker and
            // number.
            if (bar.w == 0) {
                cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
                Text(cr, b.x + 4, bar.y + bar.h - 1, "missing", std::min(10, bar.h + 1));
                continue;
            }
            SetColor(cr, ResultColors[r % ReportColorCount]);
            cairo_rectangle(cr, bar.x, bar.y, bar.w, bar.h);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            const double hi = f.axis.At(c.fastest[s][r]);
            Whisker(cr, f.axis.At(c.slowest[s][r]), hi, mid, bar.h / 4.0, 1.0);
            // Bars of 7, used from seven results on, are too thin for a figure of size 9. The
            // figure starts after the bar or its whisker, whichever reaches further right.
            if (f.barH >= 9)
                Text(cr, std::max(hi, double(bar.x + bar.w)) + 4, mid + 3.5, Number(c.fps[s][r], "%.1f"), 9);
        }
    }
    AxisLines(cr, b);
}

}   // namespace

// Only what follows the last dot counts: run.v2.SVG is an SVG. A dot in a directory's name does
// not help, since out.d/plot yields d/plot, which matches no format.
PlotFormat PlotFormatOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return PlotFormat::Unknown;
    const char* ext = path.c_str() + dot + 1;
    if (strcasecmp(ext, "png") == 0) return PlotFormat::Png;
    if (strcasecmp(ext, "svg") == 0) return PlotFormat::Svg;
    if (strcasecmp(ext, "pdf") == 0) return PlotFormat::Pdf;
    return PlotFormat::Unknown;
}

bool DrawFramePlot(PlotFormat format, const FramePlot& plot, std::string* bytes, std::string* error)
{
    // The lambda may hold the plot by reference, because DrawPlot calls it before returning.
    return DrawPlot(
        format, PlotWidth, PlotHeight, [&plot](cairo_t* cr) { DrawFrames(cr, plot); }, bytes, error);
}

bool DrawSuitePlot(PlotFormat format, const SuitePlot& plot, std::string* bytes, std::string* error)
{
    return DrawPlot(
        format, PlotWidth, PlotHeight, [&plot](cairo_t* cr) { DrawSuite(cr, plot); }, bytes, error);
}

ReportChartLayout LayoutReportChart(const ReportChart& chart) { return FrameOf(chart).layout; }

bool DrawReportChart(PlotFormat format, const ReportChart& chart, std::string* bytes, std::string* error)
{
    // Worked out before the surface is made, since the number of scenes and legend rows decides
    // the picture's height.
    const ChartFrame frame = FrameOf(chart);
    return DrawPlot(
        format, frame.layout.width, frame.layout.height, [&](cairo_t* cr) { DrawReport(cr, chart, frame); }, bytes,
        error);
}

namespace {

// Shared by the three WritePlotFile overloads, which differ only in the plot's type and the
// drawing function passed in. The picture is complete in memory before the file is touched, so a
// failed drawing does not reach WriteWholeFile.
template <typename Plot, typename Draw>
bool WritePlot(const std::string& path, const Plot& plot, Draw draw, std::string* error)
{
    std::string bytes;
    // The drawing function has put its reason in *error, which is kept behind the file's name.
    if (!draw(PlotFormatOf(path), plot, &bytes, error)) {
        *error = "cannot write \"" + path + "\": " + *error;
        return false;
    }
    return WriteWholeFile(path, bytes.data(), bytes.size(), error);
}

}   // namespace

bool WritePlotFile(const std::string& path, const FramePlot& plot, std::string* error)
{
    return WritePlot(path, plot, DrawFramePlot, error);
}

bool WritePlotFile(const std::string& path, const SuitePlot& plot, std::string* error)
{
    return WritePlot(path, plot, DrawSuitePlot, error);
}

bool WritePlotFile(const std::string& path, const ReportChart& chart, std::string* error)
{
    return WritePlot(path, chart, DrawReportChart, error);
}
