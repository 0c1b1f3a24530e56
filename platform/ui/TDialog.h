#pragma once

#include <QDialog>
#include <QMargins>
#include <QRect>

// A fixed-size dialog form that is shown modally. The first showing in a run
// centres its outer frame on the screen of the program's active window; later showings
// put it back where the user left it. It is modal for the window it belongs
// to, not for the whole program, so that the tray icon stays usable while it
// is open, and it is never minimised or maximised.
class TDialog : public QDialog {
    Q_OBJECT
public:
    explicit TDialog(QWidget *parent = nullptr);

    // Shows the form and waits until it closes; returns its result. A form
    // that is already shown raises "Cannot make a visible window modal".
    int ShowModal();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Esc closes a dialog only through a cancel button, and this has none.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Centre(const QMargins &frame);

    bool FPlaced = false;
    bool FCentring = false;
    QRect FCentreOn;
    QMargins FCentredWith;
};
