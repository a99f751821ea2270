/*
 * Shows a pop-up with sliders and a check box for the picture's colours and sends every change to
 * the video renderer at once. attach supplies the renderer, the widget to centre on and the texts
 * before the window is shown. On showing, the controls are enabled by what the renderer supports
 * and filled from its present values; a flag keeps that filling from being sent back as a change.
 * The pop-up hides itself when it loses activation.
 */
#include "app/secondarywindows.h"
#include "platform/videorenderer.h"
#include "tools/languagepack.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace zuv {

namespace {
QSlider *colorSlider(QWidget *parent, const QString &name, int minimum, int maximum) {
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(minimum, maximum);
    return slider;
}
} // namespace

void TColorControlForm::buildControls() {
    // paintEvent draws a rounded shape, and the corners outside it have to stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette lime = palette();
    lime.setColor(QPalette::WindowText, Qt::green);
    lime.setColor(QPalette::ButtonText, Qt::green);
    lime.setColor(QPalette::Text, Qt::green);
    setPalette(lime);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(2);
    const auto caption = [this, column](const QString &name, const QString &text) {
        auto *label = new QLabel(text, this);
        label->setObjectName(name);
        column->addWidget(label);
    };
    caption(QStringLiteral("Label1"), QStringLiteral("Brightness"));
    TrackBar1 = colorSlider(this, QStringLiteral("TrackBar1"), 0, 10000);
    column->addWidget(TrackBar1);
    caption(QStringLiteral("Label2"), QStringLiteral("Contrast"));
    TrackBar2 = colorSlider(this, QStringLiteral("TrackBar2"), 0, 20000);
    column->addWidget(TrackBar2);
    caption(QStringLiteral("Label3"), QStringLiteral("Hue"));
    TrackBar3 = colorSlider(this, QStringLiteral("TrackBar3"), -180, 180);
    column->addWidget(TrackBar3);
    caption(QStringLiteral("Label4"), QStringLiteral("Saturation"));
    TrackBar4 = colorSlider(this, QStringLiteral("TrackBar4"), 0, 20000);
    column->addWidget(TrackBar4);
    CheckBox1 = new QCheckBox(QStringLiteral("Utilized colors"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    column->addWidget(CheckBox1);
    SpeedButton1 = new QPushButton(QStringLiteral("Reset to Default"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFlat(true);
    column->addWidget(SpeedButton1);
    // Set before the signals are connected, so these start values reach no renderer. TrackBar3
    // needs no call, since a new slider stands at 0, the middle of its range.
    TrackBar1->setValue(750);
    TrackBar2->setValue(10000);
    TrackBar4->setValue(10000);
    CheckBox1->setChecked(true);

    for (QSlider *slider : {TrackBar1, TrackBar2, TrackBar3, TrackBar4})
        connect(slider, &QSlider::valueChanged, this, [this] { applySliders(); });
    // A second connection for brightness, besides the one to applySliders. Slots run in the order
    // they were connected, so an attached renderer has the new value before brightnessChosen is
    // emitted.
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int value) {
        if (!m_filling)
            emit brightnessChosen(value);
    });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { applySliders(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
}

// Stores the pointers without filling the controls; showEvent does that. With no renderer, moving
// a slider has no effect on the picture.
void TColorControlForm::attach(VideoRenderer *renderer, QWidget *over, const LanguageTexts *texts) {
    m_renderer = renderer;
    m_over = over;
    m_texts = texts;
}

// Sends the state of all five controls, whichever one moved. While GetValues is filling them it
// does nothing; otherwise the first slider set would send its new value together with the old
// positions of the rest.
void TColorControlForm::applySliders() {
    if (m_filling || !m_renderer)
        return;
    ColorControl control;
    control.brightness = TrackBar1->value();
    control.contrast = TrackBar2->value();
    control.hue = TrackBar3->value();
    control.saturation = TrackBar4->value();
    control.colorEnable = CheckBox1->isChecked();
    m_renderer->setColorControl(control);
}

// Enables a control if the renderer reports that it can adjust that property; without a renderer
// the defaults of ColorCaps decide.
void TColorControlForm::Slidere() {
    const ColorCaps caps = m_renderer ? m_renderer->colorCaps() : ColorCaps{};
    TrackBar1->setEnabled(caps.brightness);
    TrackBar2->setEnabled(caps.contrast);
    TrackBar3->setEnabled(caps.hue);
    TrackBar4->setEnabled(caps.saturation);
    CheckBox1->setEnabled(caps.colorEnable);
}

void TColorControlForm::GetValues() {
    if (!m_renderer)
        return;
    // Read in full before the first slider moves, so the filling works from one consistent set.
    const ColorControl control = m_renderer->colorControl();
    m_filling = true;
    TrackBar1->setValue(control.brightness);
    TrackBar2->setValue(control.contrast);
    TrackBar3->setValue(control.hue);
    TrackBar4->setValue(control.saturation);
    CheckBox1->setChecked(control.colorEnable);
    m_filling = false;
}

// The defaults are the renderer's own, so they are read back to make the sliders match, not taken
// from the start values in buildControls.
void TColorControlForm::SpeedButton1Click() {
    if (m_renderer)
        m_renderer->restoreDefaultColors();
    GetValues();
}

void TColorControlForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (m_texts) {
        const auto text = [this](const char *key) {
            return m_texts->text(LanguageDialog::ImageSettings, QString::fromLatin1(key));
        };
        const std::pair<const char *, const char *> captions[] = {{"Label1", "Brightness"},
                                                                  {"Label2", "Contrast"},
                                                                  {"Label3", "Hue"},
                                                                  {"Label4", "Saturation"}};
        for (const auto &[name, key] : captions)
            if (auto *label = findChild<QLabel *>(QString::fromLatin1(name)))
                label->setText(text(key));
        CheckBox1->setText(text("Utilized colors"));
        SpeedButton1->setText(text("Reset to Default"));
    }
    // Centres the pop-up in screen coordinates. A 200 by 300 window over a centre of (960, 540)
    // gets its top left at (861, 391), as QRect's centre is rounded down.
    if (m_over) {
        QRect frame(QPoint(), size());
        frame.moveCenter(m_over->mapToGlobal(m_over->rect().center()));
        move(frame.topLeft());
    }
    Slidere();
    GetValues();
    // The window has to become active first: changeEvent closes it on losing activation, which
    // cannot happen to a window that never had it.
    activateWindow();
}

void TColorControlForm::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    // A click anywhere else closes the pop-up.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        hide();
}

void TColorControlForm::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The inset of 1.5 is half the pen's width of 3. The pen is centred on the path, so the whole
    // outline stays inside the widget and is not cut off at the edges.
    shape.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 12, 12);
    painter.fillPath(shape, Qt::black);
    painter.setPen(QPen(Qt::green, 3));
    painter.drawPath(shape);
}

} // namespace zuv
