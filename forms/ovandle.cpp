#include "ovandle.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

Tovandleabout *ovandleabout = nullptr;

namespace {
// A label in its own font and colour, sized to its text; placed later.
QLabel *FontLabel(QWidget *parent, const char *name, const QString &text, int pixelHeight,
                  const QColor &color, bool bold = true) {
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
    label->adjustSize();
    return label;
}

constexpr int Margin = 8;
} // namespace

Tovandleabout::Tovandleabout(QWidget *parent) : TDialog(parent) {
    setObjectName(QStringLiteral("ovandleabout"));
    setWindowTitle(tr("About"));
    // The labels keep their own fonts and colours; the button, the title
    // and anything else follow the desktop's.
    Label1 = FontLabel(this, "Label1", QStringLiteral("Plenwick"), 32, Qt::red);
    Label2 = FontLabel(this, "Label2", QStringLiteral("Software"), 19, Qt::red);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/plenwick/banner-96x19.png")));
    Image1->resize(96, 19);

    Label3 = FontLabel(this, "Label3", tr("Visit Our Website"), 16,
                       palette().color(QPalette::WindowText));
    Label4 = FontLabel(this, "Label4", QStringLiteral("www.plenwick.example"), 16, Qt::blue);
    Label5 = FontLabel(this, "Label5", tr("Email us"), 16, palette().color(QPalette::WindowText));
    Label6 = FontLabel(this, "Label6", QStringLiteral("hello@plenwick.example"), 16, Qt::blue);

    Button1 = new QPushButton(tr("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // 75 by 25 pixels, or more when the desktop's font needs it.
    const QFontMetrics metrics = Button1->fontMetrics();
    Button1->resize(std::max(75, metrics.horizontalAdvance(Button1->text()) + 4 * Margin),
                    std::max(25, metrics.height() + Margin));
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    Button1->setFocus();
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    PlaceControls();
}

// The addresses stand in a column after the longer of their captions, as
// far in as the box's first design put them or further for a longer
// caption; the box widens to hold them, and a right-to-left language
// mirrors it all.
void Tovandleabout::PlaceControls() {
    const int column =
        std::max(152, Margin + std::max(Label3->width(), Label5->width()) + 2 * Margin);
    const int width = std::max({394, column + std::max(Label4->width(), Label6->width()) + Margin,
                                Label1->width() + Button1->width() + 4 * Margin});
    setFixedSize(width, std::max(200, 176 + Label6->height()));
    const auto place = [this](QWidget *control, int left, int top) {
        control->move(isRightToLeft() ? this->width() - left - control->width() : left, top);
    };
    place(Label1, Margin, Margin);
    place(Label2, 184, 56);
    place(Image1, 72, 56);
    place(Label3, Margin, 152);
    place(Label4, column, 152);
    place(Label5, Margin, 176);
    place(Label6, column, 176);
    place(Button1, width - Button1->width() - 7, 6);
}
