#include "TDialog.h"

#include "Exception.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

TDialog::TDialog(QWidget *parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
}

int TDialog::ShowModal() {
    if (isVisible())
        throw Exception(QStringLiteral("Cannot make a visible window modal"));
    if (!FPlaced) {
        const QWidget *active = QApplication::activeWindow();
        QScreen *screen = active ? active->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen->geometry();
        move(area.left() + qMax(0, (area.width() - width()) / 2),
             area.top() + qMax(0, (area.height() - height()) / 2));
        FPlaced = true;
    }
    return exec();
}

void TDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
