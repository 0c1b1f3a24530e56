#pragma once

#include "TDialog.h"

class QLabel;
class QPushButton;

// The About box: the product's name, the maker's web and e-mail addresses,
// and an OK button. One instance lives for the whole run.
class Tovandleabout : public TDialog {
    Q_OBJECT
public:
    explicit Tovandleabout(QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Image1;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    QPushButton *Button1;

private:
    void PlaceControls();
};

extern Tovandleabout *ovandleabout;
