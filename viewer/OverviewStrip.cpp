// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/OverviewStrip.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "render/PlotLayout.h"
#include "viewer/Channels.h"
#include "viewer/PlotWidget.h"

namespace kx470::viewer {

// Paints the whole file of one PlotWidget as a strip and turns clicks and drags into SetView calls
// on that plot. The plot's signals lead to Follow, which marks m_frame stale and asks for a
// repaint; Prepare rebuilds the frame at the next paint or x lookup. The strip keeps no view of
// its own: CentreAt changes the plot's, and the strip hears of it through viewChanged.
OverviewStrip::OverviewStrip(PlotWidget* plot, QWidget* parent) : QWidget(parent), m_plot(plot) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The plot's own keys do what the strip does (Ctrl+Left, Ctrl+Right, F): the strip takes no
    // focus, so Tab and F6 never stop in it.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(tr("Overview of the whole file"));
    setToolTip(tr("The whole file; the plot's view is framed. Click or drag to move the view."));
    const auto follow = [this] { Follow(); };
    connect(m_plot, &PlotWidget::viewChanged, this, follow);
    connect(m_plot, &PlotWidget::cursorChanged, this, [this] { update(); });
    connect(m_plot, &PlotWidget::frameInvalidated, this, follow);
    Follow();
}

QSize OverviewStrip::sizeHint() const { return {200, 2 * fontMetrics().height() + 6}; }
QSize OverviewStrip::minimumSizeHint() const { return {50, sizeHint().height()}; }

void OverviewStrip::Follow() {
    m_valid = false;
    const LogColumns* columns = m_plot->Columns();
    if (columns && columns->size() > 0) {
        const auto [first, last] = RecordsInView(*columns, m_plot->View());
        // The range is half open, so last needs no + 1: records [0, 100) read as 1 to 100.
        setAccessibleDescription(first < last ? tr("Records %1 to %2 of %3 in view; click to move the view there")
                                                    .arg(first + 1)
                                                    .arg(last)
                                                    .arg(columns->size())
                                              : tr("No records in view"));
    } else {
        setAccessibleDescription(QString());
    }
    update();
}

void OverviewStrip::Prepare() {
    if (m_valid) return;
    const LogColumns* columns = m_plot->Columns();
    const render::PlotView& view = m_plot->View();
    // Lined up with the plot's own area, which the plot's tick labels and legend decide.
    int left = 0;
    int right = width() - 1;
    if (columns) {
        const render::PlotLayout& l = m_plot->Frame().layout;
        // Brings the plot's x into the strip's coordinates through the strip's parent, which must
        // therefore contain the plot. With the plot at 120, the strip at 100 and areaLeft 50, left
        // becomes 70.
        const int offset = m_plot->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
        left = l.areaLeft + offset;
        right = left + l.x.width() - 1;
    }
    std::optional<std::size_t> channel = m_plot->Highlighted();
    if (!channel) {
        const std::vector<std::size_t> shown = InGroupOrder(view.shown);
        if (!shown.empty()) channel = shown.front();
    }
    const render::PlotView whole = columns ? m_plot->WholeFile() : view;
    render::PrepareOverview(m_frame, rect(), left, right, columns ? *columns : LogColumns(), whole.axis, whole.x0,
                            whole.x1, columns ? channel : std::nullopt, m_plot->Cache(), view.theme,
                            devicePixelRatioF());
    m_valid = true;
}

double OverviewStrip::XAt(int pixelX) {
    Prepare();
    // The middle of the pixel column stands for it, not its left edge.
    return m_frame.XAt(pixelX + 0.5);
}

void OverviewStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The widget is declared opaque, so even without a file its whole area must be filled here.
    if (!m_plot->Columns()) {
        p.fillRect(rect(), palette().window());
        return;
    }
    Prepare();
    render::PaintOverview(p, m_frame, m_plot->View().x0, m_plot->View().x1);
}

void OverviewStrip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) Follow();
}

void OverviewStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Qt repaints after a resize by itself; only the frame has to be made anew.
    m_valid = false;
}

// Keeps the width and moves the middle: a view of 100 to 300 clicked at 500 asks for 400 to 600,
// which SetView then fits to the file's limits.
void OverviewStrip::CentreAt(int pixelX) {
    if (!m_plot->Columns()) return;
    const render::PlotView& v = m_plot->View();
    const double half = (v.x1 - v.x0) / 2.0;
    const double at = XAt(pixelX);
    render::PlotView moved = v;
    moved.x0 = at - half;
    moved.x1 = at + half;
    m_plot->SetView(moved);
}

void OverviewStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_plot->Columns()) return;
    m_dragging = true;
    // Must come before CentreAt, as it stores the view of this moment. SetView adds no history, so
    // a whole drag stays one step.
    m_plot->RememberView();  // Back returns to where the view was before the click or drag
    CentreAt(event->position().toPoint().x());
}

void OverviewStrip::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) CentreAt(event->position().toPoint().x());
}

void OverviewStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_dragging = false;
}

}  // namespace kx470::viewer
