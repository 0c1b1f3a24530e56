#pragma once

#include <QWidget>

// A horizontal bar that changes the height of the control above it; the
// control below takes the rest. A drag shows a hatched line and applies the
// new height on release; Escape cancels. A control dragged to MinSize or less
// closes completely, and the control below never gets less than MinSize.
class TSplitter : public QWidget {
    Q_OBJECT
public:
    TSplitter(QWidget *parent, QWidget *above);

    int MinSize() const { return FMinSize; }
    // The height the control above would take for a bar dragged by dy pixels
    // from where it stands now.
    int HeightFor(int dy) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void EndDrag(bool apply);
    int Available() const;

    QWidget *FAbove;
    QWidget *FLine = nullptr;
    int FMinSize = 30;
    bool FDragging = false;
    int FPressY = 0;
    int FNewHeight = 0;
};
