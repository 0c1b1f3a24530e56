#include "ovandle.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

Tovandleabout *ovandleabout = nullptr;

namespace {
QLabel *PlacedLabel(QWidget *parent, const char *name, int left, int top, const QString &text,
                    int pixelHeight, const QColor &color, bool bold = true) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->move(left, top);
    label->adjustSize();
    return label;
}
} // namespace

Tovandleabout::Tovandleabout(QWidget *parent) : TDialog(parent) {
    setObjectName(QStringLiteral("ovandleabout"));
    setWindowTitle(tr("About"));
    setFixedSize(394, 200);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    Label1 = PlacedLabel(this, "Label1", 8, 8, QStringLiteral("Plenwick"), 32, Qt::red);
    Label2 = PlacedLabel(this, "Label2", 184, 56, QStringLiteral("Software"), 19, Qt::red);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/plenwick/banner-96x19.png")));
    Image1->setGeometry(72, 56, 96, 19);

    Label3 = PlacedLabel(this, "Label3", 8, 152, tr("Visit Our Website"), 16,
                         palette().color(QPalette::WindowText));
    Label4 =
        PlacedLabel(this, "Label4", 152, 152, QStringLiteral("www.plenwick.example"), 16, Qt::blue);
    Label5 = PlacedLabel(this, "Label5", 8, 176, tr("Email us"), 16,
                         palette().color(QPalette::WindowText));
    Label6 = PlacedLabel(this, "Label6", 152, 176, QStringLiteral("hello@plenwick.example"), 16,
                         Qt::blue);

    Button1 = new QPushButton(tr("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(312, 6, 75, 25);
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    Button1->setFocus();
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}
