/*
 * Tracks one drag from press to release. The press records the pointer's global position, each
 * move turns the distance since then into a candidate height and shifts the line, and EndDrag
 * applies that height or drops it. The control above keeps its height until EndDrag, so HeightFor
 * adds the whole distance to a fixed starting height.
 */
#include "TSplitter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
class THatchedLine : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
    }
};
} // namespace

TSplitter::TSplitter(QWidget *parent, QWidget *above) : QWidget(parent), FAbove(above) {
    setCursor(Qt::SplitVCursor);
    setFixedHeight(8);
    setFocusPolicy(Qt::NoFocus);
}

// The room shared by the control above and the one below.
int TSplitter::Available() const {
    const QWidget *area = parentWidget();
    const QMargins margins = area->contentsMargins();
    return area->height() - margins.top() - margins.bottom() - height();
}

// With 400 pixels available, a minimum of 30 and a control 200 high, dy 250 is capped at 370,
// while dy -175 leaves 25 and so gives 0.
int TSplitter::HeightFor(int dy) const {
    int h = FAbove->height() + dy;
    h = qMin(h, Available() - FMinSize);
    if (h <= FMinSize)
        h = 0;
    return h;
}

void TSplitter::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    FDragging = true;
    FPressY = event->globalPosition().toPoint().y();
    FNewHeight = FAbove->height();
    if (!FLine)
        FLine = new THatchedLine(parentWidget());
    FLine->setGeometry(x(), y(), width(), 3);
    FLine->show();
    FLine->raise();
    // The bar takes no focus, so Escape reaches keyPressEvent only through this grab; EndDrag
    // releases it.
    grabKeyboard();
}

void TSplitter::mouseMoveEvent(QMouseEvent *event) {
    if (!FDragging)
        return;
    FNewHeight = HeightFor(event->globalPosition().toPoint().y() - FPressY);
    FLine->move(x(), FAbove->y() + FNewHeight);
}

void TSplitter::mouseReleaseEvent(QMouseEvent *event) {
    if (FDragging && event->button() == Qt::LeftButton)
        EndDrag(true);
}

void TSplitter::keyPressEvent(QKeyEvent *event) {
    if (FDragging && event->key() == Qt::Key_Escape) {
        EndDrag(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSplitter::EndDrag(bool apply) {
    FDragging = false;
    releaseKeyboard();
    FLine->hide();
    if (apply)
        FAbove->setFixedHeight(FNewHeight);
}
