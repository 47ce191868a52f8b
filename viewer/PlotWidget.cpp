// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/PlotWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "plot/RecordX.h"
#include "render/PlotPainter.h"

namespace kx470::viewer {

namespace {

constexpr double kZoomStep = 0.8;  // one key press or wheel notch shows 80 % of the view
constexpr double kPanStep = 0.1;

}  // namespace

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    setContextMenuPolicy(Qt::PreventContextMenu);  // the right button marks a range to zoom to
    m_band = new QRubberBand(QRubberBand::Rectangle, this);
}

PlotWidget::~PlotWidget() = default;

void PlotWidget::SetColumns(const LogColumns* columns, const plot::DecimationCache* cache) {
    m_columns = columns;
    m_cache = cache;
    m_cursor.reset();
    m_drag = Drag::None;
    m_band->hide();
    if (m_columns) {
        const render::ChannelSet shown = m_view.shown;
        m_view = render::FitView(*m_columns, plot::XAxis::RunTime, shown);
        m_view.axis = render::UsableAxis(*m_columns, plot::XAxis::RunTime, m_cache);
        m_limits = LimitsOf(*m_columns, m_view.axis);
    }
    Invalidate();
    emit viewChanged();
    emit cursorChanged();
}

void PlotWidget::SetView(const render::PlotView& view) {
    if (!m_columns) return;
    ApplyView(Clamped(view, m_limits));
}

void PlotWidget::ApplyView(const render::PlotView& view) {
    if (view.x0 == m_view.x0 && view.x1 == m_view.x1 && view.shown == m_view.shown &&
        view.quickLines == m_view.quickLines) {
        return;
    }
    m_view = view;
    Invalidate();
    emit viewChanged();
}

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

void PlotWidget::Fit() {
    if (!m_columns) return;
    render::PlotView v = m_view;
    v.x0 = m_limits.lo;
    v.x1 = m_limits.hi;
    ApplyView(v);
}

void PlotWidget::ZoomIn() {
    if (m_columns) ApplyView(ZoomedAround(m_view, (m_view.x0 + m_view.x1) / 2.0, kZoomStep, m_limits));
}

void PlotWidget::ZoomOut() {
    if (m_columns) ApplyView(ZoomedAround(m_view, (m_view.x0 + m_view.x1) / 2.0, 1.0 / kZoomStep, m_limits));
}

void PlotWidget::PanBy(double shareOfView) {
    if (m_columns) ApplyView(Panned(m_view, shareOfView * (m_view.x1 - m_view.x0), m_limits));
}

void PlotWidget::ZoomToPixels(int xa, int xb) {
    if (!m_columns) return;
    const render::PlotLayout& l = Frame().layout;
    ApplyView(ZoomedTo(m_view, l.XAt(xa), l.XAt(xb), m_limits));
}

void PlotWidget::Invalidate() {
    m_frameValid = false;
    m_plotValid = false;
    update();
}

void PlotWidget::PrepareFrame() {
    if (m_frameValid || !m_columns) return;
    render::PreparePlot(m_frame, rect(), font(), *m_columns, m_view, m_cache);
    m_frameValid = true;
}

const render::PlotFrame& PlotWidget::Frame() {
    PrepareFrame();
    return m_frame;
}

int PlotWidget::PanesTop() const { return m_frame.layout.panes.empty() ? 0 : m_frame.layout.panes.front().area.top(); }

int PlotWidget::PanesBottom() const {
    return m_frame.layout.panes.empty() ? height() : m_frame.layout.panes.back().area.bottom();
}

void PlotWidget::SetCursorAt(QPoint pixel) {
    std::optional<std::size_t> record;
    if (m_columns && m_columns->size() > 0) {
        const render::PlotFrame& f = Frame();
        const int left = f.layout.areaLeft;
        const int right = left + f.layout.x.width() - 1;
        if (pixel.x() >= left && pixel.x() <= right && pixel.y() >= PanesTop() && pixel.y() <= PanesBottom()) {
            record = f.layout.RecordAt(*m_columns, pixel.x());
        }
    }
    if (record == m_cursor) return;
    m_cursor = record;
    update();
    emit cursorChanged();
}

QImage PlotWidget::Picture(QSize size) const {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (m_columns) {
        QPainter p(&image);
        p.setFont(font());
        render::PlotView v = m_view;
        v.quickLines = false;
        render::RenderPlot(p, QRect(QPoint(0, 0), size), *m_columns, v, m_cache);
    }
    return image;
}

void PlotWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_columns) {
        p.fillRect(rect(), palette().base());
        p.setPen(palette().text().color());
        p.drawText(rect(), Qt::AlignCenter,
                   tr("Open a log file with File > Open (Ctrl+O)\nor drop one onto this window."));
        return;
    }
    const qreal dpr = devicePixelRatioF();
    if (!m_plotValid || m_plot.size() != size() * dpr) {
        PrepareFrame();
        m_plot = QPixmap(size() * dpr);
        m_plot.setDevicePixelRatio(dpr);
        m_plot.fill(Qt::white);
        QPainter pp(&m_plot);
        pp.setFont(font());
        render::PaintPlot(pp, m_frame, *m_columns);
        m_plotValid = true;
    }
    p.drawPixmap(0, 0, m_plot);
    if (m_cursor && !m_frame.layout.panes.empty()) {
        const plot::RecordX rx(*m_columns, m_frame.layout.axis);
        const int x = static_cast<int>(std::floor(m_frame.layout.PixelX(rx.At(*m_cursor))));
        p.setPen(QPen(QColor(0x30, 0x30, 0x30, 0xa0), 0, Qt::DashLine));
        p.drawLine(x, PanesTop(), x, PanesBottom());
    }
    if (hasFocus()) {
        p.setPen(QPen(palette().highlight().color(), 0, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PlotWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Invalidate();
}

void PlotWidget::mousePressEvent(QMouseEvent* event) {
    if (!m_columns) return;
    const bool band = event->button() == Qt::RightButton ||
                      (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (band) {
        m_drag = Drag::Band;
        m_dragStart = event->position().toPoint();
        m_band->setGeometry(QRect(m_dragStart.x(), PanesTop(), 1, PanesBottom() - PanesTop() + 1));
        m_band->show();
    } else if (event->button() == Qt::LeftButton) {
        m_drag = Drag::Pan;
        m_dragStart = event->position().toPoint();
        m_dragView = m_view;
        setCursor(Qt::ClosedHandCursor);
    }
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_drag == Drag::Pan) {
        const double perPixel = (m_dragView.x1 - m_dragView.x0) / std::max(1, Frame().layout.x.width());
        render::PlotView v = Panned(m_dragView, (m_dragStart.x() - at.x()) * perPixel, m_limits);
        v.quickLines = true;  // quick while the hand moves; faithful again on release
        ApplyView(v);
    } else if (m_drag == Drag::Band) {
        const int left = std::min(m_dragStart.x(), at.x());
        const int right = std::max(m_dragStart.x(), at.x());
        m_band->setGeometry(QRect(left, PanesTop(), right - left + 1, PanesBottom() - PanesTop() + 1));
    }
    SetCursorAt(at);
}

void PlotWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_drag == Drag::Band) {
        m_band->hide();
        m_drag = Drag::None;
        if (std::abs(at.x() - m_dragStart.x()) >= 3) ZoomToPixels(m_dragStart.x(), at.x());
    } else if (m_drag == Drag::Pan) {
        m_drag = Drag::None;
        unsetCursor();
        render::PlotView v = m_view;
        v.quickLines = false;
        ApplyView(v);
    }
}

void PlotWidget::wheelEvent(QWheelEvent* event) {
    if (!m_columns) return;
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0) return;
    const double anchor = Frame().layout.XAt(event->position().x());
    ApplyView(ZoomedAround(m_view, anchor, std::pow(kZoomStep, notches), m_limits));
    SetCursorAt(event->position().toPoint());
    event->accept();
}

void PlotWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal: ZoomIn(); break;
        case Qt::Key_Minus: ZoomOut(); break;
        case Qt::Key_Left: PanBy(-kPanStep); break;
        case Qt::Key_Right: PanBy(kPanStep); break;
        case Qt::Key_Home: Fit(); break;
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void PlotWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_drag == Drag::None) SetCursorAt(QPoint(-1, -1));
}

}  // namespace kx470::viewer
