#pragma once

#include <QDialog>

// A fixed-size dialog form that is shown modally. The first showing in a run
// centres it on the screen of the program's active window; later showings
// put it back where the user left it.
class TDialog : public QDialog {
    Q_OBJECT
public:
    explicit TDialog(QWidget *parent = nullptr);

    // Shows the form and waits until it closes; returns its result. A form
    // that is already shown raises "Cannot make a visible window modal".
    int ShowModal();

protected:
    // Esc closes a dialog only through a cancel button, and this has none.
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool FPlaced = false;
};
