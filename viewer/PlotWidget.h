// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plot of the viewer: paints through render/ (a kept PlotFrame prepared again in place, the
// decimation cache of the file) and lets the mouse and keys zoom and pan the shared x axis.
//
// Mouse: the wheel zooms around the pointer, dragging with the left button pans, dragging with
// the right button (or Shift and the left button) marks a range to zoom to; a click (pressed
// and released within kClickSlop pixels) puts cursor A on the record under it, a Shift+click
// cursor B. Keys (viewer/Keys.h): + and - zoom around cursor A (the middle without it in view),
// Ctrl+Left and Ctrl+Right pan by a tenth of the view; Left and Right move cursor A by one
// record, Shift+Left and Shift+Right by a tenth of the view, Home and End to the first and last
// record; Ctrl+Shift+Left and Ctrl+Shift+Right move cursor B, Escape clears it. The view follows
// cursor A when it leaves. The record under the pointer is drawn as a light hover line. Each
// zoom and jump is a step of the zoom history (Back, Forward).

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

#include "logfile/LogColumns.h"
#include "measure/Marks.h"
#include "plot/DecimationCache.h"
#include "render/PlotLayout.h"
#include "viewer/ViewHistory.h"
#include "viewer/ViewRange.h"

class QPainter;
class QRubberBand;

namespace kx470::viewer {

class CursorSpeech;

class PlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlotWidget(QWidget* parent = nullptr);
    ~PlotWidget() override;

    // The file to show (both outlive their use here, or are replaced first); null shows a hint.
    // The view fits the whole file.
    void SetColumns(const LogColumns* columns, const plot::DecimationCache* cache);
    const LogColumns* Columns() const { return m_columns; }
    const plot::DecimationCache* Cache() const { return m_cache; }

    const render::PlotView& View() const { return m_view; }
    void SetView(const render::PlotView& view);  // clamped to the data
    void SetShown(const render::ChannelSet& shown);
    // The whole file on the view's axis.
    render::PlotView WholeFile() const;

    // The x axis asked for: the run time is used only while it never goes backwards, else the
    // record. A new axis shows the same records and starts a new zoom history.
    void SetWantedAxis(plot::XAxis axis);
    plot::XAxis WantedAxis() const { return m_wantedAxis; }

    void Fit();
    // Around cursor A where it is in view, else around the middle.
    void ZoomIn();
    void ZoomOut();
    void PanBy(double shareOfView);  // negative to the left

    // Zoom history: the view before the last zoom or jump (Fit, a zoom, Go To, the overview
    // strip), and back again.
    void Back();
    void Forward();
    bool CanGoBack() const { return m_history.CanGoBack(); }
    bool CanGoForward() const { return m_history.CanGoForward(); }
    // Keeps the current view as a step to go back to, before a jump made from outside.
    void RememberView();
    // Cursor A on a record in the middle of the view (a step of the history).
    void GoToRecord(std::size_t record);
    // Shows x value x, panning by as little as keeps it a tenth of the view inside the edge.
    void Reveal(double x);
    // Shows the x range between two pixel columns of the widget.
    void ZoomToPixels(int xa, int xb);

    // The layout of the current view at the widget's size.
    const render::PlotFrame& Frame();
    // The record nearest to a pixel column, for a point inside the panes.
    std::optional<std::size_t> RecordAtPixel(QPoint pixel);

    // Cursor A, the one that stays: set by a click or the keys, none until then and in a new file.
    std::optional<std::size_t> CursorA() const { return m_a; }
    // Cursor B, the other end of a measured range.
    std::optional<std::size_t> CursorB() const { return m_b; }
    // The record under the pointer, none when it is off the panes.
    std::optional<std::size_t> HoverRecord() const { return m_hover; }
    // Record numbers past the file's end are taken as its last record; the view follows A.
    void SetCursorA(std::size_t record);
    // A record past the file's end leaves cursor B as it is.
    void SetCursorB(std::optional<std::size_t> record);
    // Cursor A moved by records, or by a share of the view's width (negative to the left, at
    // least one record), stopping at the ends; without cursor A, it goes to the first record
    // in view.
    void MoveCursorA(std::ptrdiff_t records);
    void MoveCursorAByView(double shareOfView);
    // Cursor B where cursor A is; false without cursor A.
    bool SetCursorBAtA();
    // Cursor B moved by records, stopping at the ends; false without cursor B.
    bool MoveCursorB(std::ptrdiff_t records);
    // A goes where B was and B where A was; false without both.
    bool SwapCursors();

    // The channel drawn on top and thicker, the others dimmed; none for all alike. A channel
    // that is not shown highlights nothing.
    void SetHighlighted(std::optional<std::size_t> channel);
    std::optional<std::size_t> Highlighted() const { return m_view.highlighted; }

    // The inputs' names (a profile's), shown in the legend beside the channels'.
    void SetInputNames(const render::InputNames& names);
    // A profile's limits, drawn in their panes with the records outside them shaded.
    void SetLimits(const measure::Limits& limits);
    // The file's clock, and whether the run-time axis shows it as dates and times (View > X
    // Axis > Clock); it does only where the run-time axis is used.
    void SetClock(const std::optional<render::ClockAxis>& clock);
    void SetClockShown(bool shown);
    bool ClockShown() const { return m_view.clock.has_value(); }

    // The file's marks, drawn over the picture at the foot of the panes: a flag at a mark's
    // first record with its note beside it, and a bar to its last record for a range. Marks
    // naming records past the file's end are not drawn.
    void SetMarks(std::vector<measure::Mark> marks);
    const std::vector<measure::Mark>& Marks() const { return m_marks; }
    // Other files drawn over the shown one (render/Overlay.h; their columns outlive their use
    // here or are replaced first), and the shown file's label in the legend's file key. Kept
    // apart from the view, so that the zoom history never holds them.
    void SetOverlays(std::vector<render::OverlayFile> overlays, const QString& label);
    const std::vector<render::OverlayFile>& Overlays() const { return m_overlays; }

    // What pictures, reports and prints show of the view: light whatever the window's theme,
    // without the highlight.
    render::PlotView PictureView() const;
    // The current view drawn at the given size, without the cursors, as PictureView.
    QImage Picture(QSize size) const;

signals:
    void viewChanged();
    // Cursor A or B moved, appeared or went.
    void cursorChanged();
    // Back or Forward became possible or impossible.
    void historyChanged();
    // The picture is drawn anew: the view, the size, the theme or the highlight changed.
    void frameInvalidated();

protected:
    void paintEvent(QPaintEvent* event) override;
    // A new palette may be a dark one: the plot follows the window's theme.
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The view of a step back or forward in the zoom history, where there is one.
    void ShowHistorySpan(const std::optional<ViewHistory::Span>& to);
    enum class Drag { None, Pan, Band };
    // How far a press may move before it is a drag instead of a click.
    static constexpr int kClickSlop = 4;

    void ApplyView(const render::PlotView& view);
    // A zoom or jump: the view before it is kept in the history.
    void Navigate(const render::PlotView& view);
    // The point zooms keep in place.
    double ZoomAnchor() const;
    void FollowPalette();
    void ApplyClock();
    void UpdateAccessibleName();
    void UpdateAccessibleDescription();
    void Invalidate();
    void PrepareFrame();
    void SetHoverAt(QPoint pixel);
    std::size_t StartOfMove() const;
    int CursorPixel(std::size_t record) const;
    // The columns of the plot a cursor or hover line at a record covers, with its letter.
    QRect MarkerColumns(std::size_t record) const;
    // Repaints where a marker was and is now; `between` for the columns between them too.
    void UpdateMarker(std::optional<std::size_t> before, std::optional<std::size_t> after, bool between);
    void DrawMarks(QPainter& p);
    int PanesTop() const;
    int PanesBottom() const;

    const LogColumns* m_columns = nullptr;
    const plot::DecimationCache* m_cache = nullptr;
    XLimits m_limits;
    render::PlotView m_view;
    render::PlotFrame m_frame;
    bool m_frameValid = false;
    QPixmap m_plot;  // the painted frame, so that a moving cursor does not redraw the lines
    bool m_plotValid = false;
    QPixmap m_shaded;  // m_plot with the panes tinted, for the range between the cursors; made when needed
    bool m_shadedValid = false;
    std::optional<std::size_t> m_a;
    std::optional<std::size_t> m_b;
    std::optional<std::size_t> m_hover;
    std::vector<measure::Mark> m_marks;

    Drag m_drag = Drag::None;
    QPoint m_dragStart;
    bool m_dragMoved = false;  // beyond kClickSlop since the press
    bool m_bandForB = false;   // pressed with Shift and the left button: a click sets cursor B
    render::PlotView m_dragView;
    QRubberBand* m_band = nullptr;
    ViewHistory m_history;
    bool m_wheeling = false;  // the last step was a wheel's: a turn of the wheel is one step
    plot::XAxis m_wantedAxis = plot::XAxis::RunTime;
    std::optional<render::ClockAxis> m_clock;
    bool m_clockShown = false;
    CursorSpeech* m_speech = nullptr;  // a screen reader's words for a cursor move
    std::vector<render::OverlayFile> m_overlays;
    QString m_label;
    // The view with the overlays, as it is drawn.
    render::PlotView Drawn(render::PlotView view) const;
};

}  // namespace kx470::viewer
