// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/PlotWidget.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

#include "plot/RecordX.h"
#include "render/PlotPainter.h"
#include "render/Theme.h"
#include "viewer/Channels.h"
#include "viewer/CursorAccessible.h"
#include "viewer/Keys.h"

namespace kx470::viewer {

namespace {

// Shows a log's channels as a plot that can be zoomed, panned and read with two cursors. A new x
// range goes through Navigate, which records the old one in the history, or straight to ApplyView,
// which does not; a changed view ends in Invalidate and viewChanged. Painting has layers:
// PrepareFrame lays out and traces m_frame, paintEvent keeps it as the pixmap m_plot with a tinted
// copy m_shaded, and hover line, marks and cursors are drawn over these. Moving a cursor within
// the view therefore reuses the kept pictures. The columns and cache are plain pointers handed in
// by SetColumns.
constexpr double kZoomStep = 0.8;  // one key press or wheel notch shows 80 % of the view
// Share of the view that a pan key or a cursor jump covers, and the margin Reveal leaves beside a
// record.
constexpr double kPanStep = 0.1;

}  // namespace

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) {
    m_speech = new CursorSpeech(this);  // first: it gives the plot its accessible
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt clears nothing before a paint, so paintEvent must cover each exposed pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    setContextMenuPolicy(Qt::PreventContextMenu);  // the right button marks a range to zoom to
    m_band = new QRubberBand(QRubberBand::Rectangle, this);
    FollowPalette();
    // What a screen reader says of the plot: its name what it shows, its description the
    // cursors' values, both sent again (with Qt's change events) as they change.
    connect(this, &PlotWidget::viewChanged, this, &PlotWidget::UpdateAccessibleName);
    connect(this, &PlotWidget::cursorChanged, this, &PlotWidget::UpdateAccessibleDescription);
    UpdateAccessibleName();
    UpdateAccessibleDescription();
}

void PlotWidget::UpdateAccessibleName() {
    if (!m_columns) {
        setAccessibleName(tr("Plot, no file open"));
        return;
    }
    QStringList names;
    for (const std::size_t c : InGroupOrder(m_view.shown)) names << ChannelLabel(c, m_view.inputNames);
    const auto [first, last] = RecordsInView(*m_columns, m_view);
    // last is exclusive, so the final record in view is last - 1; first < last guards both reads
    // of runtime.
    const QString records = first < last ? tr("records %1 to %2 of %3, run time %4 to %5")
                                               .arg(first + 1)
                                               .arg(last)
                                               .arg(m_columns->size())
                                               .arg(m_columns->runtime[first])
                                               .arg(m_columns->runtime[last - 1])
                                         : tr("no records in view");
    setAccessibleName(names.isEmpty() ? tr("Plot of no channels, %1").arg(records)
                                      : tr("Plot of %1; %2").arg(names.join(QStringLiteral(", ")), records));
}

void PlotWidget::UpdateAccessibleDescription() {
    if (!m_columns || !m_a || *m_a >= m_columns->size()) {
        setAccessibleDescription(m_columns ? tr("No cursor. Press Right or click to put cursor A on a record.")
                                           : QString());
        return;
    }
    // Appended piece by piece: it is made again at every cursor key.
    const std::size_t a = *m_a;
    const bool withB = m_b && *m_b < m_columns->size();
    QString text;
    text.reserve(withB ? 1600 : 800);
    text += tr("Cursor A at record %1, run time %2: ").arg(a + 1).arg(m_columns->runtime[a]);
    // Writes "name value, name value." for the shown channels. Both cursors' lists go through it,
    // so their names and order match.
    const auto each = [&](auto valueOf) {
        bool first = true;
        for (const std::size_t c : InGroupOrder(m_view.shown)) {
            if (!first) text += QLatin1String(", ");
            first = false;
            const std::string_view name = measure::ChannelOf(c).name;
            // A string_view need not end in a null character, so its length is passed along.
            text += QLatin1String(name.data(), static_cast<qsizetype>(name.size()));
            text += QLatin1Char(' ');
            text += valueOf(c);
        }
        text += QLatin1Char('.');
    };
    each([&](std::size_t c) { return FormatValue(c, measure::ValueAt(*m_columns, c, a)); });
    // The + 1 skips the space put before "Cursor B": with 80 characters so far, the space is at 80
    // and the words start at 81.
    const qsizetype bFrom = text.size() + 1;  // where the words on cursor B start
    if (withB) {
        const std::size_t b = *m_b;
        // Counts both ends: A at index 10 and B at 14 make 5 records, whichever cursor comes
        // first.
        const std::size_t records = std::max(a, b) - std::min(a, b) + 1;
        text += QLatin1Char(' ') + tr("Cursor B at record %1, run time %2, %3 records from A; B minus A: ")
                                       .arg(b + 1)
                                       .arg(m_columns->runtime[b])
                                       .arg(records);
        each([&](std::size_t c) {
            return FormatDifference(c, measure::ValueAt(*m_columns, c, b) - measure::ValueAt(*m_columns, c, a));
        });
    }
    setAccessibleDescription(text);
    m_speech->Say(m_a, m_b, text, bFrom);
}

PlotWidget::~PlotWidget() = default;

// A null columns closes the file. Cursors, hover and any drag refer to records or pixels of the
// former file, so they go first. The signals come last because their receivers read the columns,
// view and cursors back from the plot.
void PlotWidget::SetColumns(const LogColumns* columns, const plot::DecimationCache* cache) {
    m_columns = columns;
    m_cache = cache;
    m_a.reset();
    m_b.reset();
    m_hover.reset();
    m_drag = Drag::None;
    m_band->hide();
    if (m_columns) {
        const render::PlotView before = m_view;
        // FitView notes a run time that goes backwards, for the axis title.
        m_view = render::FitView(*m_columns, m_wantedAxis, before.shown);
        // FitView returns a new view that is given only the axis and the shown channels, so theme,
        // highlight and input names are carried over by hand.
        m_view.theme = before.theme;
        m_view.highlighted = before.highlighted;
        m_view.inputNames = before.inputNames;
        m_limits = LimitsOf(*m_columns, m_view.axis);
    }
    m_clock.reset();  // the new file's comes with SetClock
    m_view.clock.reset();
    // Stored spans are x values of the former file and mean nothing in this one.
    m_history.Clear();
    m_wheeling = false;
    Invalidate();
    emit viewChanged();
    emit cursorChanged();
    emit historyChanged();
}

// The present view with only its x range widened to m_limits; axis, channels and theme stay.
render::PlotView PlotWidget::WholeFile() const {
    render::PlotView v = m_view;
    v.x0 = m_limits.lo;
    v.x1 = m_limits.hi;
    return v;
}

void PlotWidget::SetWantedAxis(plot::XAxis axis) {
    // Kept even without a file, since SetColumns fits the next file on this axis.
    m_wantedAxis = axis;
    if (!m_columns) return;
    // The axis wanted may not be usable for this file; the one used then differs from it, and
    // runTimeBackwards records that.
    const plot::XAxis usable = render::UsableAxis(*m_columns, axis, m_cache);
    if (usable == m_view.axis) {
        // Only the axis title's note of a run time going backwards may change.
        if (m_view.runTimeBackwards != (usable != axis)) {
            m_view.runTimeBackwards = usable != axis;
            Invalidate();
        }
        ApplyClock();
        return;
    }
    // The same records in view on the new axis.
    const auto [first, last] = RecordsInView(*m_columns, m_view);
    const plot::RecordX to(*m_columns, usable);
    render::PlotView v = m_view;
    v.axis = usable;
    v.runTimeBackwards = usable != axis;
    m_limits = LimitsOf(*m_columns, usable);
    if (first < last) {
        v.x0 = to.At(first);
        // The end of the view is the x of the first record past it. Records [100, 200) of 1000
        // give At(100) to At(200); where the view reaches the file's end there is no such record
        // and the upper limit serves.
        v.x1 = last < m_columns->size() ? to.At(last) : m_limits.hi;
    } else {
        v.x0 = m_limits.lo;
        v.x1 = m_limits.hi;
    }
    m_view = Clamped(v, m_limits);
    // The history holds bare x values of the old axis, which would land elsewhere on the new one.
    m_history.Clear();
    m_wheeling = false;
    // Whether the clock is shown depends on m_view.axis, so this follows the change of axis and
    // comes before the signals.
    ApplyClock();
    Invalidate();
    emit viewChanged();
    emit historyChanged();
}

// Adds nothing to the history; a caller that wants Back to return here calls RememberView first.
void PlotWidget::SetView(const render::PlotView& view) {
    if (!m_columns) return;
    ApplyView(Clamped(view, m_limits));
}

void PlotWidget::ApplyView(const render::PlotView& view) {
    // Only the x range, the shown channels and the dashes count as a change. A view that differs
    // in another field alone is dropped here, which is why theme, names, limits, clock and
    // highlight have setters that write m_view directly.
    if (view.x0 == m_view.x0 && view.x1 == m_view.x1 && view.shown == m_view.shown && view.dashes == m_view.dashes) {
        return;
    }
    m_view = view;
    Invalidate();
    emit viewChanged();
}

// Without a file the set is only stored, and SetColumns takes it over later. With one,
// cursorChanged follows because the spoken description lists the values of the shown channels.
void PlotWidget::SetShown(const render::ChannelSet& shown) {
    render::PlotView v = m_view;
    v.shown = shown;
    if (!m_columns) {
        m_view = v;
        return;
    }
    ApplyView(v);
    emit cursorChanged();
}

void PlotWidget::Navigate(const render::PlotView& view) {
    m_wheeling = false;
    // A move that changes nothing, such as Fit on a view already whole, leaves no step in the
    // history.
    if (view.x0 == m_view.x0 && view.x1 == m_view.x1) return;
    // Pushed before ApplyView overwrites m_view, so that the old range is what gets stored.
    m_history.Push({m_view.x0, m_view.x1});
    ApplyView(view);
    emit historyChanged();
}

// For moves made of many small ApplyView calls, such as a drag: called once before the first, it
// makes them one step.
void PlotWidget::RememberView() {
    if (!m_columns) return;
    m_wheeling = false;
    m_history.Push({m_view.x0, m_view.x1});
    emit historyChanged();
}

void PlotWidget::Back() {
    if (m_columns) ShowHistorySpan(m_history.Back({m_view.x0, m_view.x1}));
}

void PlotWidget::Forward() {
    if (m_columns) ShowHistorySpan(m_history.Forward({m_view.x0, m_view.x1}));
}

void PlotWidget::ShowHistorySpan(const std::optional<ViewHistory::Span>& to) {
    // No span means there is nowhere to go in that direction, and the view stays.
    if (!to) return;
    m_wheeling = false;
    render::PlotView v = m_view;
    // Only the x range comes back; channels shown or hidden since then stay as they are now.
    v.x0 = to->x0;
    v.x1 = to->x1;
    ApplyView(Clamped(v, m_limits));
    emit historyChanged();
}

void PlotWidget::Fit() {
    if (!m_columns) return;
    Navigate(WholeFile());
}

// The x that holds its place during a key zoom: cursor A while it is in view, else the middle. It
// reads m_columns unchecked, so callers test for a file first.
double PlotWidget::ZoomAnchor() const {
    if (m_a && *m_a < m_columns->size()) {
        const double x = plot::RecordX(*m_columns, m_view.axis).At(*m_a);
        if (x >= m_view.x0 && x < m_view.x1) return x;
    }
    return (m_view.x0 + m_view.x1) / 2.0;
}

void PlotWidget::ZoomIn() {
    if (m_columns) Navigate(ZoomedAround(m_view, ZoomAnchor(), kZoomStep, m_limits));
}

void PlotWidget::ZoomOut() {
    // 1 / 0.8 is 1.25, so a view 1000 wide goes to 800 on zooming in and back to 1000 on zooming
    // out, short of the limits.
    if (m_columns) Navigate(ZoomedAround(m_view, ZoomAnchor(), 1.0 / kZoomStep, m_limits));
}

void PlotWidget::GoToRecord(std::size_t record) {
    if (!m_columns || m_columns->size() == 0) return;
    record = std::min(record, m_columns->size() - 1);
    const double x = plot::RecordX(*m_columns, m_view.axis).At(record);
    const double half = (m_view.x1 - m_view.x0) / 2.0;
    render::PlotView v = m_view;
    v.x0 = x - half;
    v.x1 = x + half;
    Navigate(Clamped(v, m_limits));
    // Set after the view has moved: the record is then in view, and Reveal inside SetCursorA has
    // no further pan to make.
    SetCursorA(record);
}

// The share is signed, negative to the left. Panning by key leaves the history alone.
void PlotWidget::PanBy(double shareOfView) {
    if (m_columns) ApplyView(Panned(m_view, shareOfView * (m_view.x1 - m_view.x0), m_limits));
}

// Pans no further than needed, plus a margin of a tenth of the view. In a view of 100 to 200, x =
// 230 pans by 230 - 200 + 10 = 40, and x = 90 by 90 - 100 - 10 = -20. An x already in view changes
// nothing.
void PlotWidget::Reveal(double x) {
    if (!m_columns) return;
    const double span = m_view.x1 - m_view.x0;
    const double margin = span * kPanStep;
    if (x < m_view.x0) {
        ApplyView(Panned(m_view, x - m_view.x0 - margin, m_limits));
    } else if (x >= m_view.x1) {
        ApplyView(Panned(m_view, x - m_view.x1 + margin, m_limits));
    }
}

void PlotWidget::ZoomToPixels(int xa, int xb) {
    if (!m_columns) return;
    const render::PlotLayout& l = Frame().layout;
    Navigate(ZoomedTo(m_view, l.XAt(xa), l.XAt(xb), m_limits));
}

// Needed when something that goes into the traced picture changes. Hover, marks and cursors are
// drawn over it and need only update(). The tinted copy is dropped in paintEvent, once a new
// picture has been made.
void PlotWidget::Invalidate() {
    m_frameValid = false;
    m_plotValid = false;
    update();
    emit frameInvalidated();
}

void PlotWidget::PrepareFrame() {
    // The lines are traced in the screen's own pixels, so a new pixel ratio needs a new frame.
    if ((m_frameValid && m_frame.layout.pixelRatio == devicePixelRatioF()) || !m_columns) return;
    render::PreparePlot(m_frame, rect(), font(), *m_columns, Drawn(m_view), m_cache, devicePixelRatioF());
    m_frameValid = true;
}

// Pixel lookups go through here, so a stale layout is rebuilt before it is used to convert.
// Without a file it returns the frame as it last was.
const render::PlotFrame& PlotWidget::Frame() {
    PrepareFrame();
    return m_frame;
}

// Reads m_frame as it stands, without preparing it; code that needs the current layout calls
// Frame() first.
int PlotWidget::PanesTop() const { return m_frame.layout.panes.empty() ? 0 : m_frame.layout.panes.front().area.top(); }

int PlotWidget::PanesBottom() const {
    // QRect::bottom() is the last row inside the area, so heights made from these two add 1.
    return m_frame.layout.panes.empty() ? height() : m_frame.layout.panes.back().area.bottom();
}

std::optional<std::size_t> PlotWidget::RecordAtPixel(QPoint pixel) {
    if (!m_columns || m_columns->size() == 0) return std::nullopt;
    const render::PlotFrame& f = Frame();
    const int left = f.layout.areaLeft;
    // The last column inside: an area from 60 that is 500 wide ends at 559. Pixels on tick labels
    // or outside the panes give no record.
    const int right = left + f.layout.x.width() - 1;
    if (pixel.x() < left || pixel.x() > right || pixel.y() < PanesTop() || pixel.y() > PanesBottom()) {
        return std::nullopt;
    }
    return f.layout.RecordAt(*m_columns, pixel.x());
}

void PlotWidget::SetHoverAt(QPoint pixel) {
    const std::optional<std::size_t> record = RecordAtPixel(pixel);
    if (record == m_hover) return;
    const std::optional<std::size_t> before = m_hover;
    m_hover = record;
    UpdateMarker(before, m_hover, false);
}

void PlotWidget::SetCursorA(std::size_t record) {
    if (!m_columns || m_columns->size() == 0) return;
    record = std::min(record, m_columns->size() - 1);
    // Done even when the record is the same, so a key that cannot move A any further still brings
    // it back into view.
    Reveal(plot::RecordX(*m_columns, m_view.axis).At(record));
    if (m_a == record) return;
    const std::optional<std::size_t> before = m_a;
    m_a = record;
    // With cursor B the shading between them grows or shrinks by the columns A crossed.
    UpdateMarker(before, m_a, m_b.has_value());
    emit cursorChanged();
}

// Drops B on A's record, from where MoveCursorB carries it on. False when there is no A to start
// from.
bool PlotWidget::SetCursorBAtA() {
    if (!m_a) return false;
    SetCursorB(m_a);
    return true;
}

bool PlotWidget::MoveCursorB(std::ptrdiff_t records) {
    if (!m_columns || !m_b) return false;
    const auto n = static_cast<std::ptrdiff_t>(m_columns->size());
    // Worked out signed, so a step left of record 0 stops there instead of wrapping round. A set
    // m_b means the file has records, as SetCursorB refuses any index past the end.
    const auto to =
        static_cast<std::size_t>(std::clamp(static_cast<std::ptrdiff_t>(*m_b) + records, std::ptrdiff_t{0}, n - 1));
    // B stays in view as A does.
    Reveal(plot::RecordX(*m_columns, m_view.axis).At(to));
    SetCursorB(to);
    return true;
}

bool PlotWidget::SwapCursors() {
    if (!m_a || !m_b) return false;
    const std::size_t a = *m_a;
    m_a = m_b;
    m_b = a;
    // The shading between the cursors stays, but both lines change colour and letter, so the whole
    // widget is repainted.
    update();
    emit cursorChanged();
    return true;
}

// An empty record removes B, and one past the end is ignored. The view is not moved here;
// MoveCursorB does that itself.
void PlotWidget::SetCursorB(std::optional<std::size_t> record) {
    if (record && (!m_columns || *record >= m_columns->size())) return;
    if (m_b == record) return;
    m_b = record;
    update();
    emit cursorChanged();
}

// Where a cursor key starts from: A, else the first record in view. The min keeps the index valid
// when the view holds no records; the file must have at least one.
std::size_t PlotWidget::StartOfMove() const {
    if (m_a) return *m_a;
    const auto [first, last] = RecordsInView(*m_columns, m_view);
    return std::min(first, m_columns->size() - 1);
}

void PlotWidget::MoveCursorA(std::ptrdiff_t records) {
    if (!m_columns || m_columns->size() == 0) return;
    // The first key press only puts A into the view; steps count from the next one.
    if (!m_a) {
        SetCursorA(StartOfMove());
        return;
    }
    const auto n = static_cast<std::ptrdiff_t>(m_columns->size());
    SetCursorA(
        static_cast<std::size_t>(std::clamp(static_cast<std::ptrdiff_t>(*m_a) + records, std::ptrdiff_t{0}, n - 1)));
}

void PlotWidget::MoveCursorAByView(double shareOfView) {
    if (!m_columns || m_columns->size() == 0) return;
    const std::size_t from = StartOfMove();
    const plot::RecordX rx(*m_columns, m_view.axis);
    const double wanted = rx.At(from) + shareOfView * (m_view.x1 - m_view.x0);
    // The first record at or past the wanted x going right, the last at or before it going
    // left; at least one record either way.
    std::size_t to = from;
    if (shareOfView > 0) {
        // The search starts at from + 1, so a jump gets past a gap. With records at x 0, 1 and 50,
        // A on the second and 2 to go, the wanted 3 is met first by the record at 50. Past the
        // last record, the last is taken.
        to = std::min(rx.FirstAtOrAfter(wanted, from + 1), m_columns->size() - 1);
    } else if (shareOfView < 0 && from > 0) {
        // The last at or before x is the one before the first beyond it.
        const std::size_t beyond = rx.FirstAtOrAfter(std::nextafter(wanted, HUGE_VAL));
        // With records at 10, 20, 30 and 40, A at 40 and 20 wanted, beyond is index 2 and A lands
        // on index 1, at 20. If 39 is wanted, beyond is index 3, and the move is still one record,
        // to 30. Wanted values before the file give 0.
        to = std::min(beyond, from) > 0 ? std::min(beyond, from) - 1 : 0;
    }
    SetCursorA(to);
}

void PlotWidget::SetInputNames(const render::InputNames& names) {
    if (m_view.inputNames == names) return;
    m_view.inputNames = names;
    Invalidate();
    // No viewChanged is sent for names, so the accessible name, which uses them, is renewed here.
    UpdateAccessibleName();
}

void PlotWidget::SetLimits(const measure::Limits& limits) {
    if (m_view.limits == limits) return;
    // These measure::Limits are part of what is drawn; m_limits is something else, the range the x
    // axis may show.
    m_view.limits = limits;
    Invalidate();
}

void PlotWidget::SetClock(const std::optional<render::ClockAxis>& clock) {
    m_clock = clock;
    ApplyClock();
}

void PlotWidget::SetClockShown(bool shown) {
    // Kept apart from the clock itself, so the choice lasts while a file has none or another axis
    // is in use.
    m_clockShown = shown;
    ApplyClock();
}

void PlotWidget::ApplyClock() {
    // The clock labels the run-time axis only.
    const bool on = m_clockShown && m_clock && m_view.axis == plot::XAxis::RunTime;
    const std::optional<render::ClockAxis> wanted = on ? m_clock : std::nullopt;
    // Comparing the fields spares a new trace when the same clock is set again. has_value is
    // compared first, so neither optional is read while empty.
    const bool same =
        wanted.has_value() == m_view.clock.has_value() &&
        (!wanted || (wanted->anchor == m_view.clock->anchor && wanted->timeBase == m_view.clock->timeBase &&
                     wanted->firstRunTime == m_view.clock->firstRunTime &&
                     wanted->lastRunTime == m_view.clock->lastRunTime && wanted->source == m_view.clock->source));
    if (same) return;
    m_view.clock = wanted;
    Invalidate();
}

// The overlays stay out of m_view and are added by Drawn only for rendering, so the copies made
// for each zoom and pan do not carry them.
void PlotWidget::SetOverlays(std::vector<render::OverlayFile> overlays, const QString& label) {
    m_overlays = std::move(overlays);
    m_label = label;
    Invalidate();
}

render::PlotView PlotWidget::Drawn(render::PlotView view) const {
    if (!m_overlays.empty()) {
        view.overlays = m_overlays;
        view.label = m_label;
    }
    return view;
}

// A picture is light whatever the window's theme and shows no highlighted channel, but keeps the
// overlays.
render::PlotView PlotWidget::PictureView() const {
    render::PlotView v = Drawn(m_view);
    v.theme = render::Theme::Light;
    v.highlighted.reset();
    return v;
}

void PlotWidget::SetHighlighted(std::optional<std::size_t> channel) {
    // A channel out of range or not shown counts as none; the range is tested before the index is
    // used.
    if (channel && (*channel >= measure::kAllChannelCount || !m_view.shown.test(*channel))) channel.reset();
    if (m_view.highlighted == channel) return;
    m_view.highlighted = channel;
    Invalidate();
}

void PlotWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) FollowPalette();
}

void PlotWidget::FollowPalette() {
    const render::Theme theme = render::ThemeForWindowColor(palette().color(QPalette::Window));
    if (theme == m_view.theme) return;
    m_view.theme = theme;
    Invalidate();
}

// Renders straight from the columns at any size, leaving the widget's kept frame and pixmaps
// alone. The fill comes first because a new QImage has undefined contents; without a file the
// white remains.
QImage PlotWidget::Picture(QSize size) const {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (m_columns) {
        QPainter p(&image);
        p.setFont(font());
        render::RenderPlot(p, QRect(QPoint(0, 0), size), *m_columns, PictureView(), m_cache);
    }
    return image;
}

QRect PlotWidget::MarkerColumns(std::size_t record) const {
    const int x = CursorPixel(record);
    // Has to cover all that paintEvent draws for a cursor: the line at x and its letter from x +
    // 3. Anything drawn outside this strip would leave traces when the cursor moves.
    return QRect(x - 2, PanesTop(), fontMetrics().horizontalAdvance(QStringLiteral("W")) + 8,
                 PanesBottom() - PanesTop() + 1);
}

void PlotWidget::UpdateMarker(std::optional<std::size_t> before, std::optional<std::size_t> after, bool between) {
    // Only the columns the marker left and entered are painted again, from the kept picture,
    // so a cursor key costs a few columns instead of the whole plot.
    if (!m_plotValid || !m_frameValid || m_frame.layout.panes.empty()) {
        update();
        return;
    }
    if (between && before && after) {
        // The shading changes on each column crossed, so the strips at both ends are not enough.
        update(MarkerColumns(*before).united(MarkerColumns(*after)));
        return;
    }
    if (before) update(MarkerColumns(*before));
    if (after) update(MarkerColumns(*after));
}

void PlotWidget::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (!m_columns) {
        p.fillRect(rect(), palette().base());
        p.setPen(palette().text().color());
        p.drawText(rect(), Qt::AlignCenter,
                   tr("Open a log file with File > Open (Ctrl+O)\nor drop one onto this window."));
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = size() * dpr;
    // Paints for cursor and hover moves skip this block. It runs after Invalidate, or when the
    // widget's size or the screen's pixel ratio changed.
    if (!m_plotValid || m_plot.size() != pixels || m_frame.layout.pixelRatio != dpr) {
        PrepareFrame();
        // The pictures' memory is kept from frame to frame: a new one of a desktop-sized plot
        // costs as much as painting it. The frame fills all of it.
        if (m_plot.size() != pixels) m_plot = QPixmap(pixels);
        m_plot.setDevicePixelRatio(dpr);
        QPainter pp(&m_plot);
        pp.setFont(font());
        render::PaintPlot(pp, m_frame);
        m_plotValid = true;
        // The tinted copy is made from m_plot and is now out of date.
        m_shadedValid = false;
    }
    // Between the cursors the panes come from a shaded copy of the picture, made once per frame:
    // copying pixels costs a strip what it covers, where blending the tint in again at every
    // key would cost far more.
    int shadeLeft = 0;
    // Left beyond right means no shading. The clamping below gives the same when both cursors lie
    // off the same side of the area.
    int shadeRight = -1;
    if (m_a && m_b && !m_frame.layout.panes.empty()) {
        const int xa = CursorPixel(*m_a);
        const int xb = CursorPixel(*m_b);
        shadeLeft = std::max(std::min(xa, xb), m_frame.layout.areaLeft);
        shadeRight = std::min(std::max(xa, xb), m_frame.layout.areaLeft + m_frame.layout.x.width() - 1);
        if (!m_shadedValid) {
            if (m_shaded.size() != pixels) m_shaded = QPixmap(pixels);
            m_shaded.setDevicePixelRatio(dpr);
            QPainter sp(&m_shaded);
            // Replaces whatever the kept pixmap held, without blending; the tint after it does
            // need blending.
            sp.setCompositionMode(QPainter::CompositionMode_Source);
            sp.drawPixmap(0, 0, m_plot);
            sp.setCompositionMode(QPainter::CompositionMode_SourceOver);
            // Light enough that every line keeps its contrast over it.
            for (const render::Pane& pane : m_frame.layout.panes)
                sp.fillRect(pane.area, QColor(0x40, 0x80, 0xe0, 0x1c));
            m_shadedValid = true;
        }
    }
    const auto copy = [&](const QPixmap& from, const QRect& r) {
        // The target is in widget units, the source in the pixmap's own pixels: at a ratio of 2, a
        // rectangle at x 10 that is 5 wide reads from 20, 10 wide.
        if (!r.isEmpty()) p.drawPixmap(QRectF(r), from, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
    };
    for (const QRect& r : event->region()) {
        if (shadeLeft > shadeRight) {
            copy(m_plot, r);
            continue;
        }
        const QRect shaded = r & QRect(shadeLeft, 0, shadeRight - shadeLeft + 1, height());
        if (shaded.isEmpty()) {
            copy(m_plot, r);
            continue;
        }
        // Three pieces side by side: for an exposed 0 to 99 with shading on 40 to 59, they are 0
        // to 39, 40 to 59 and 60 to 99. A piece of no width is skipped by copy.
        copy(m_plot, QRect(QPoint(r.left(), r.top()), QPoint(shaded.left() - 1, r.bottom())));
        copy(m_shaded, shaded);
        copy(m_plot, QRect(QPoint(shaded.right() + 1, r.top()), r.bottomRight()));
    }
    if (!m_frame.layout.panes.empty()) {
        const render::PlotLayout& l = m_frame.layout;
        const QRect area(l.areaLeft, PanesTop(), l.x.width(), PanesBottom() - PanesTop() + 1);
        // Cursors and marks may lie outside the view; the clip keeps them off the tick labels and
        // is lifted before the focus frame is drawn.
        p.setClipRect(area);
        if (m_hover) {
            const int x = CursorPixel(*m_hover);
            p.setPen(QPen(QColor(0x80, 0x80, 0x80, 0xa0), 0, Qt::DotLine));
            p.drawLine(x, PanesTop(), x, PanesBottom());
        }
        const auto drawCursor = [&](std::size_t record, const QColor& color, const QString& name) {
            const int x = CursorPixel(record);
            p.setPen(QPen(color, 0, Qt::SolidLine));
            p.drawLine(x, PanesTop(), x, PanesBottom());
            p.drawText(QPoint(x + 3, PanesTop() + p.fontMetrics().ascent() + 1), name);
        };
        DrawMarks(p);
        // At least 3:1 against either background.
        const bool dark = m_view.theme == render::Theme::Dark;
        if (m_b) drawCursor(*m_b, dark ? QColor(0x78, 0xae, 0xed) : QColor(0x1a, 0x5f, 0xb4), QStringLiteral("B"));
        // Drawn last, so A covers B where both fall on one pixel column.
        if (m_a) drawCursor(*m_a, dark ? QColor(0xff, 0x7b, 0x72) : QColor(0xc0, 0x1c, 0x28), QStringLiteral("A"));
        p.setClipping(false);
    }
    // Stroking the dotted frame costs more than a cursor's strip; it is drawn where it shows.
    if (hasFocus() && !rect().adjusted(1, 1, -1, -1).contains(event->region().boundingRect())) {
        p.setPen(QPen(palette().highlight().color(), 0, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PlotWidget::SetMarks(std::vector<measure::Mark> marks) {
    if (marks == m_marks) return;
    m_marks = std::move(marks);
    update();
}

void PlotWidget::DrawMarks(QPainter& p) {
    if (m_marks.empty()) return;
    // Purple, apart from the cursors' red and blue, at least 3:1 against either background.
    const QColor color = m_view.theme == render::Theme::Dark ? QColor(0xc6, 0x9c, 0xf5) : QColor(0x6a, 0x32, 0x8f);
    const QFontMetrics metrics = p.fontMetrics();
    const int foot = PanesBottom();
    const int left = m_frame.layout.areaLeft;
    const int right = left + m_frame.layout.x.width() - 1;
    constexpr int kFlag = 5;  // the flag's half width and height
    for (const measure::Mark& m : m_marks) {
        // Marks are not checked against the file when set, and CursorPixel looks their records up
        // in the columns.
        if (m.last >= m_columns->size()) continue;
        const int x0 = CursorPixel(m.first);
        const int x1 = CursorPixel(m.last);
        // The margin keeps a flag that reaches in from outside: with the area's left at 60, a mark
        // at 57 still shows up to 62.
        if (std::max(x0, x1) < left - kFlag || std::min(x0, x1) > right + kFlag) continue;
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // A mark on one pixel column gets the flag alone.
        if (x1 != x0) p.drawRect(QRect(QPoint(std::min(x0, x1), foot - 2), QPoint(std::max(x0, x1), foot)));
        const QPoint flag[] = {{x0, foot - 2 * kFlag}, {x0 - kFlag, foot}, {x0 + kFlag, foot}};
        p.drawPolygon(flag, 3);
        p.setBrush(Qt::NoBrush);
        if (m.note.empty()) continue;
        p.setPen(color);
        const QString note =
            metrics.elidedText(QString::fromStdString(m.note), Qt::ElideRight, 24 * metrics.averageCharWidth());
        // Right of the flag, or left of it where the panes end first.
        const int width = metrics.horizontalAdvance(note);
        // With right at 559, a flag at 500 and a note 80 wide, 500 + 7 + 80 passes the edge, so
        // the note starts at 500 - 7 - 80 = 413.
        const int x = x0 + kFlag + 2 + width <= right ? x0 + kFlag + 2 : x0 - kFlag - 2 - width;
        p.drawText(QPoint(x, foot - 3 - metrics.descent()), note);
    }
}

int PlotWidget::CursorPixel(std::size_t record) const {
    // Takes the axis from the frame, not from m_view, to match the picture the marker is drawn on.
    const plot::RecordX rx(*m_columns, m_frame.layout.axis);
    // floor rather than a plain cast, which would round -0.4 to column 0 instead of -1. The result
    // may lie outside the area.
    return static_cast<int>(std::floor(m_frame.layout.PixelX(rx.At(record))));
}

void PlotWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Invalidate();
}

void PlotWidget::mousePressEvent(QMouseEvent* event) {
    if (!m_columns) return;
    m_wheeling = false;
    const bool band = event->button() == Qt::RightButton ||
                      (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (band) {
        m_drag = Drag::Band;
        m_dragStart = event->position().toPoint();
        m_dragMoved = false;
        // Tells the two bands apart on release: a Shift click without movement sets cursor B, a
        // right click does nothing.
        m_bandForB = event->button() == Qt::LeftButton;
    } else if (event->button() == Qt::LeftButton) {
        m_drag = Drag::Pan;
        m_dragStart = event->position().toPoint();
        m_dragMoved = false;
        // Each move pans from this view and not from the last one, so rounding and stops at the
        // limits do not add up.
        m_dragView = m_view;
    }
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_drag != Drag::None && !m_dragMoved) {
        const QPoint moved = at - m_dragStart;
        // Once past the slop in either direction it remains a drag, even if the pointer returns to
        // where it started.
        m_dragMoved = std::max(std::abs(moved.x()), std::abs(moved.y())) > kClickSlop;
        if (m_dragMoved && m_drag == Drag::Pan) {
            setCursor(Qt::ClosedHandCursor);
            RememberView();  // a drag is one step of the history
        }
        if (m_dragMoved && m_drag == Drag::Band) m_band->show();
    }
    if (!m_dragMoved) {
        // Still a click.
    } else if (m_drag == Drag::Pan) {
        // A view 1000 wide on 500 pixels gives 2 per pixel; dragging 30 pixels to the right pans
        // by -60, so the picture follows the pointer. The max avoids a division by zero.
        const double perPixel = (m_dragView.x1 - m_dragView.x0) / std::max(1, Frame().layout.x.width());
        ApplyView(Panned(m_dragView, (m_dragStart.x() - at.x()) * perPixel, m_limits));
    } else if (m_drag == Drag::Band) {
        const int left = std::min(m_dragStart.x(), at.x());
        const int right = std::max(m_dragStart.x(), at.x());
        m_band->setGeometry(QRect(left, PanesTop(), right - left + 1, PanesBottom() - PanesTop() + 1));
    }
    SetHoverAt(at);
}

void PlotWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    SetHoverAt(at);
    // Ends the drag before anything else is done, including the early returns below.
    const Drag drag = std::exchange(m_drag, Drag::None);
    if (drag == Drag::None) return;
    if (!m_dragMoved) {
        m_band->hide();
        // A click counts where it was pressed; the release may be a few pixels off within the
        // slop.
        const std::optional<std::size_t> record = RecordAtPixel(m_dragStart);
        if (!record) return;
        if (drag == Drag::Pan) {
            SetCursorA(*record);
        } else if (m_bandForB) {
            SetCursorB(*record);
        }
    } else if (drag == Drag::Band) {
        m_band->hide();
        ZoomToPixels(m_dragStart.x(), at.x());
    } else {
        unsetCursor();
    }
}

void PlotWidget::wheelEvent(QWheelEvent* event) {
    if (!m_columns) return;
    // Qt reports 120 for a usual notch. Finer devices send parts of it: 60 is half a notch and
    // scales the view by the square root of 0.8, about 0.89. Negative values zoom out.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0) return;
    // The x under the pointer is the fixed point of the zoom.
    const double anchor = Frame().layout.XAt(event->position().x());
    const render::PlotView zoomed = ZoomedAround(m_view, anchor, std::pow(kZoomStep, notches), m_limits);
    if (m_wheeling) {
        ApplyView(zoomed);  // the same turn of the wheel: one step of the history
    } else {
        Navigate(zoomed);
        // Set after Navigate, which clears it. Keys, presses and other moves through the history
        // end the turn.
        m_wheeling = true;
    }
    // The pointer stayed still but the records under it have moved.
    SetHoverAt(event->position().toPoint());
    event->accept();
}

void PlotWidget::keyPressEvent(QKeyEvent* event) {
    // The window's actions take these keys first where it has them (zoom, pan, cursor B); the
    // plot alone (a bench, a test) still answers them.
    const std::optional<KeyCommand> command = PlotCommandFor(*event);
    if (!command) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_wheeling = false;
    switch (*command) {
        case KeyCommand::ZoomIn: ZoomIn(); break;
        case KeyCommand::ZoomOut: ZoomOut(); break;
        case KeyCommand::PanLeft: PanBy(-kPanStep); break;
        case KeyCommand::PanRight: PanBy(kPanStep); break;
        case KeyCommand::CursorALeft: MoveCursorA(-1); break;
        case KeyCommand::CursorARight: MoveCursorA(1); break;
        case KeyCommand::CursorAViewLeft: MoveCursorAByView(-kPanStep); break;
        case KeyCommand::CursorAViewRight: MoveCursorAByView(kPanStep); break;
        case KeyCommand::CursorAFirst:
            if (m_columns) SetCursorA(0);
            break;
        case KeyCommand::CursorALast:
            if (m_columns && m_columns->size() > 0) SetCursorA(m_columns->size() - 1);
            break;
        case KeyCommand::MoveBLeft: MoveCursorB(-1); break;
        case KeyCommand::MoveBRight: MoveCursorB(1); break;
        case KeyCommand::ClearBInPlot:
            // With no B to clear, the key goes on to the parent, which may have its own use for
            // it.
            if (!m_b) {
                QWidget::keyPressEvent(event);
                return;
            }
            SetCursorB(std::nullopt);
            break;
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void PlotWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // During a drag the pointer may leave the widget, so hover is left alone. Otherwise (-1, -1),
    // a point outside the panes, clears it.
    if (m_drag == Drag::None) SetHoverAt(QPoint(-1, -1));
}

}  // namespace kx470::viewer
