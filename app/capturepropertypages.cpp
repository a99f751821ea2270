#include "app/capturepropertypages.h"

#include "capture/analogvideostandard.h"
#include "capture/audiomixer.h"
#include "capture/propertypages.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

using namespace Qt::StringLiterals;

namespace zuv {

PropertyFrame::PropertyFrame(QWidget *owner, const QString &title)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(u"PropertyFrame"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    m_tabs = new QTabWidget(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PropertyFrame::cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    // At the top left of the owner's screen, as property frames open.
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().topLeft());
}

void PropertyFrame::addPage(const QString &name, QWidget *page, std::function<void()> revert) {
    page->setObjectName(name);
    m_tabs->addTab(page, name);
    if (revert)
        m_reverts.append(std::move(revert));
}

void PropertyFrame::cancel() {
    for (const auto &revert : std::as_const(m_reverts))
        revert();
    reject();
}

namespace {

QString megahertz(qint64 frequency_hz) {
    return QString::number(double(frequency_hz) / 1e6, 'f', 2);
}

} // namespace

PropertyFrame *createVideoSettingsFrame(QWidget *owner, const QString &title, SharedCard card,
                                        DialogService &dialogs) {
    if (!card || !card->controls)
        return nullptr;
    const QList<VideoControlRow> rows = videoControlRows(*card->controls);
    if (rows.isEmpty())
        return nullptr;
    auto *frame = new PropertyFrame(owner, title);
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    for (const VideoControlRow &row : rows) {
        auto *slider = new QSlider(Qt::Horizontal, page);
        slider->setObjectName(row.name);
        slider->setRange(row.range.minimum, row.range.maximum);
        slider->setSingleStep(qMax(1, row.range.step));
        slider->setValue(row.value);
        slider->setMinimumWidth(200);
        auto *value = new QLabel(QString::number(row.value), page);
        auto *line = new QHBoxLayout;
        line->addWidget(slider, 1);
        line->addWidget(value);
        form->addRow(row.name, line);
        QObject::connect(
            slider, &QSlider::valueChanged, frame,
            [card, row, slider, value, &dialogs, frame](int wanted) {
                if (!card->controls->setValue(row.property, wanted)) {
                    const int current = card->controls->value(row.property).value_or(row.value);
                    const QSignalBlocker block(slider);
                    slider->setValue(current);
                    value->setNum(current);
                    dialogs.showMessage(
                        u"The capture device refused %1 %2."_s.arg(row.name).arg(wanted),
                        DialogService::Icon::Error, frame);
                    return;
                }
                value->setNum(wanted);
            });
    }
    frame->addPage(u"Video Settings"_s, page, [card, rows] {
        for (const VideoControlRow &row : rows)
            card->controls->setValue(row.property, row.value);
    });
    return frame;
}

PropertyFrame *createCrossbarFrame(QWidget *owner, const QString &title, SharedCard card,
                                   DialogService &dialogs) {
    if (!card || !card->crossbar)
        return nullptr;
    const QList<CrossbarOutputRow> rows = crossbarRows(*card->crossbar);
    auto *frame = new PropertyFrame(owner, title);
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->addRow(new QLabel(u"Output"_s, page), new QLabel(u"Input"_s, page));
    for (const CrossbarOutputRow &row : rows) {
        auto *inputs = new QComboBox(page);
        inputs->setObjectName(u"Output%1"_s.arg(row.pin));
        for (const CrossbarInputChoice &input : row.inputs)
            inputs->addItem(u"%1: %2"_s.arg(input.pin).arg(input.name), input.pin);
        inputs->setCurrentIndex(row.routedTo ? inputs->findData(*row.routedTo) : -1);
        form->addRow(u"%1: %2"_s.arg(row.pin).arg(row.name), inputs);
        QObject::connect(
            inputs, &QComboBox::activated, frame, [card, row, inputs, &dialogs, frame](int index) {
                const int input = inputs->itemData(index).toInt();
                const ResultCode result = card->crossbar->Route(row.pin, input);
                if (result == S_OK)
                    return;
                const std::optional<int> current = card->crossbar->get_IsRoutedTo(row.pin);
                inputs->setCurrentIndex(current ? inputs->findData(*current) : -1);
                dialogs.showMessage(u"The crossbar could not route input %1 to "
                                    "output %2: %3"_s.arg(input)
                                        .arg(row.pin)
                                        .arg(AMGetErrorText(result)),
                                    DialogService::Icon::Error, frame);
            });
    }
    frame->addPage(u"Crossbar"_s, page, [card, rows] {
        for (const CrossbarOutputRow &row : rows) {
            if (row.routedTo && card->crossbar->get_IsRoutedTo(row.pin) != row.routedTo)
                card->crossbar->Route(row.pin, *row.routedTo);
        }
    });
    return frame;
}

PropertyFrame *createTvTunerFrame(QWidget *owner, const QString &title, SharedCard card,
                                  DialogService &dialogs) {
    if (!card || !card->tuner)
        return nullptr;
    const TunerState state = readTunerState(card->tuner.get(), card->decoder.get());
    auto *frame = new PropertyFrame(owner, title);
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->addRow(u"Mode"_s,
                 new QLabel(state.mode == AMTUNER_MODE_FM_RADIO ? u"FM Radio"_s : u"TV"_s, page));
    auto *frequency = new QDoubleSpinBox(page);
    frequency->setObjectName(u"Frequency"_s);
    frequency->setDecimals(2);
    frequency->setSuffix(u" MHz"_s);
    frequency->setSingleStep(0.05);
    // The whole tuner's range; tuning checks the mode's range and says why it refuses.
    frequency->setRange(0.0, 2000.0);
    if (state.frequency_hz)
        frequency->setValue(double(*state.frequency_hz) / 1e6);
    auto *tune = new QPushButton(u"Tune"_s, page);
    tune->setObjectName(u"Tune"_s);
    auto *line = new QHBoxLayout;
    line->addWidget(frequency, 1);
    line->addWidget(tune);
    form->addRow(u"Frequency"_s, line);
    if (state.range_hz)
        form->addRow(u"Range"_s, new QLabel(u"%1 - %2 MHz"_s.arg(megahertz(state.range_hz->first),
                                                                 megahertz(state.range_hz->second)),
                                            page));
    auto *signal = new QLabel(signalText(state.signal), page);
    signal->setObjectName(u"Signal"_s);
    form->addRow(u"Signal"_s, signal);
    const auto refreshSignal = [card, signal] {
        AMTunerSignalStrength strength = AMTUNER_HASNOSIGNALSTRENGTH;
        if (!succeeded(card->tuner->SignalPresent(&strength)))
            strength = AMTUNER_HASNOSIGNALSTRENGTH;
        signal->setText(signalText(strength));
    };
    QObject::connect(tune, &QPushButton::clicked, frame,
                     [card, frequency, refreshSignal, &dialogs, frame] {
                         const qint64 wanted = qRound64(frequency->value() * 1e6);
                         const QString error = tuneFrequency(*card->tuner, wanted);
                         if (!error.isEmpty())
                             dialogs.showMessage(error, DialogService::Icon::Error, frame);
                         refreshSignal();
                     });
    // The signal follows the antenna while the page is open.
    auto *timer = new QTimer(frame);
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, frame, refreshSignal);
    timer->start();

    if (card->decoder && !state.standards.isEmpty()) {
        auto *standards = new QComboBox(page);
        standards->setObjectName(u"Standard"_s);
        for (const qint32 standard : state.standards)
            standards->addItem(analogVideoStandardName(standard).replace(u'_', u' '), standard);
        standards->setCurrentIndex(state.standard ? standards->findData(*state.standard) : -1);
        form->addRow(u"Video Standard"_s, standards);
        QObject::connect(
            standards, &QComboBox::activated, frame, [card, standards, &dialogs, frame](int index) {
                const QString error =
                    putStandard(*card->decoder, standards->itemData(index).toInt());
                if (error.isEmpty())
                    return;
                const std::optional<qint32> current = card->decoder->get_TVFormat();
                standards->setCurrentIndex(current ? standards->findData(*current) : -1);
                dialogs.showMessage(error, DialogService::Icon::Error, frame);
            });
    }
    frame->addPage(u"TV Tuner"_s, page, [card, state] {
        if (state.frequency_hz && card->tuner->frequency_hz() != state.frequency_hz)
            card->tuner->tuner().setFrequency_hz(*state.frequency_hz);
        if (card->decoder && state.standard && card->decoder->get_TVFormat() != state.standard)
            card->decoder->put_TVFormat(*state.standard);
    });
    return frame;
}

PropertyFrame *createRecordingFrame(QWidget *owner, const QString &title, AudioMixer &device,
                                    int mixer, bool readOnly) {
    const QList<RecordingLineRow> rows = recordingLineRows(device, mixer);
    if (rows.isEmpty())
        return nullptr;
    const int destination = recordingDestination(device, mixer);
    auto *frame = new PropertyFrame(owner, title);
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    struct Controls {
        RecordingLineRow row;
        QSlider *volume = nullptr;
        QCheckBox *select = nullptr;
    };
    auto controls = std::make_shared<QList<Controls>>();
    for (const RecordingLineRow &row : rows) {
        Controls line{row};
        auto *box = new QHBoxLayout;
        if (row.volume) {
            line.volume = new QSlider(Qt::Horizontal, page);
            line.volume->setObjectName(row.name + u" Volume"_s);
            line.volume->setRange(0, 65535);
            line.volume->setSingleStep(655);
            line.volume->setPageStep(6554);
            line.volume->setValue(*row.volume);
            line.volume->setMinimumWidth(200);
            box->addWidget(line.volume, 1);
        }
        if (row.select) {
            line.select = new QCheckBox(u"Record"_s, page);
            line.select->setObjectName(row.name + u" Record"_s);
            line.select->setChecked(*row.select);
            box->addWidget(line.select);
        }
        form->addRow(row.name, box);
        controls->append(line);
    }
    // Each change writes the line at once with what its other control shows.
    const auto write = [&device, mixer, destination](const Controls &line) {
        device.setLine(mixer, destination, line.row.line,
                       line.volume ? line.volume->value() : line.row.volume.value_or(0),
                       line.select ? line.select->isChecked() : line.row.select.value_or(false));
    };
    // What the card shows now, after a change made here (inputs that exclude each other) or
    // by another program.
    const auto reread = [&device, mixer, destination, controls] {
        for (const Controls &line : std::as_const(*controls)) {
            if (line.volume) {
                const QSignalBlocker block(line.volume);
                line.volume->setValue(device.volume(mixer, destination, line.row.line)
                                          .value_or(line.volume->value()));
            }
            if (line.select) {
                const QSignalBlocker block(line.select);
                line.select->setChecked(device.mute(mixer, destination, line.row.line)
                                            .value_or(line.select->isChecked()));
            }
        }
    };
    for (qsizetype i = 0; i < controls->size(); ++i) {
        const Controls &line = controls->at(i);
        if (line.volume)
            QObject::connect(line.volume, &QSlider::valueChanged, frame,
                             [write, controls, i] { write(controls->at(i)); });
        if (line.select)
            QObject::connect(line.select, &QCheckBox::toggled, frame, [write, reread, controls, i] {
                write(controls->at(i));
                reread();
            });
    }
    QObject::connect(&device, &AudioMixer::controlChanged, frame, [mixer, reread](int changed) {
        if (changed == mixer)
            reread();
    });
    // Its indexes mean another card from now on.
    QObject::connect(&device, &AudioMixer::mixerLost, frame,
                     [frame](int, const QString &) { frame->reject(); });
    page->setEnabled(!readOnly);
    frame->addPage(u"Recording"_s, page, [&device, mixer, destination, rows, readOnly] {
        if (readOnly)
            return;
        // Selected inputs last: on cards that record from one input at a time, selecting one
        // lets go of the others.
        for (const bool selected : {false, true})
            for (const RecordingLineRow &row : rows)
                if (row.select.value_or(false) == selected)
                    device.setLine(mixer, destination, row.line, row.volume.value_or(0), selected);
    });
    return frame;
}

PropertyFrame *createDeinterlacerFrame(QWidget *owner, const QString &title,
                                       GstObjectPtr<GstElement> deinterlacer) {
    const QList<ElementPropertyRow> rows = deinterlacerRows(deinterlacer.get());
    if (rows.isEmpty())
        return nullptr;
    auto *frame = new PropertyFrame(owner, title);
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    for (const ElementPropertyRow &row : rows) {
        QWidget *editor = nullptr;
        switch (row.kind) {
        case ElementPropertyRow::Kind::Integer: {
            auto *spin = new QSpinBox(page);
            spin->setRange(int(qMax<qint64>(row.minimum, INT_MIN)),
                           int(qMin<qint64>(row.maximum, INT_MAX)));
            spin->setValue(int(row.value));
            QObject::connect(spin, &QSpinBox::valueChanged, frame,
                             [row](int value) { setElementProperty(row, value); });
            editor = spin;
            break;
        }
        case ElementPropertyRow::Kind::Boolean: {
            auto *box = new QCheckBox(page);
            box->setChecked(row.value != 0);
            QObject::connect(box, &QCheckBox::toggled, frame,
                             [row](bool on) { setElementProperty(row, on ? 1 : 0); });
            editor = box;
            break;
        }
        case ElementPropertyRow::Kind::Choice: {
            auto *choices = new QComboBox(page);
            for (const auto &[value, nick] : row.choices)
                choices->addItem(nick, value);
            choices->setCurrentIndex(choices->findData(int(row.value)));
            QObject::connect(choices, &QComboBox::activated, frame, [row, choices](int index) {
                setElementProperty(row, choices->itemData(index).toInt());
            });
            editor = choices;
            break;
        }
        }
        editor->setObjectName(row.name);
        editor->setToolTip(row.blurb);
        form->addRow(row.nick.isEmpty() ? row.name : row.nick, editor);
    }
    // The rows hold the element, so the page keeps it while it is open.
    frame->addPage(u"Config"_s, page, [rows] {
        for (const ElementPropertyRow &row : rows) {
            if (readElementProperty(row) != row.value)
                setElementProperty(row, row.value);
        }
    });
    return frame;
}

} // namespace zuv
