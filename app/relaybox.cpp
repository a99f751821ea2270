#include "app/relaybox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace zuv {

RelayBox::RelayBox(QWidget *parent) : QGroupBox(u"Relay"_s, parent) {
    setObjectName(u"RelayBox"_s);
    auto *layout = new QGridLayout(this);
    Enabled = new QCheckBox(u"Relay to a streaming server (H.264, AAC)"_s, this);
    Enabled->setObjectName(u"RelayEnabled"_s);
    Target = new QLineEdit(this);
    Target->setObjectName(u"RelayTarget"_s);
    Target->setPlaceholderText(u"rtmp://host/live, srt://host:port or a folder for HLS"_s);
    Target->setAccessibleName(u"Relay address"_s);
    Key = new QLineEdit(this);
    Key->setObjectName(u"RelayKey"_s);
    Key->setEchoMode(QLineEdit::Password);
    Key->setAccessibleName(u"Stream key"_s);
    const auto number = [this](const QString &name, const QString &accessible) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setMaximumWidth(70);
        edit->setAccessibleName(accessible);
        return edit;
    };
    VideoKbps = number(u"RelayVideoKbps"_s, u"Relay video bitrate"_s);
    AudioKbps = number(u"RelayAudioKbps"_s, u"Relay audio bitrate"_s);
    KeyFrameSeconds = number(u"RelayKeyFrame"_s, u"Seconds between key frames"_s);
    const auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    // Narrow: it stands in a column of Broadcasting Options.
    layout->addWidget(Enabled, 0, 0, 1, 4);
    layout->addWidget(label(u"address"_s, Target), 1, 0);
    layout->addWidget(Target, 1, 1, 1, 3);
    layout->addWidget(label(u"stream key"_s, Key), 2, 0);
    layout->addWidget(Key, 2, 1, 1, 3);
    layout->addWidget(label(u"video kbit/s"_s, VideoKbps), 3, 0);
    layout->addWidget(VideoKbps, 3, 1);
    layout->addWidget(label(u"audio kbit/s"_s, AudioKbps), 3, 2);
    layout->addWidget(AudioKbps, 3, 3);
    layout->addWidget(label(u"key frame every (s)"_s, KeyFrameSeconds), 4, 0, 1, 3);
    layout->addWidget(KeyFrameSeconds, 4, 3);
    connect(Enabled, &QCheckBox::toggled, this, &RelayBox::updateEnabled);
    setControls(RelayControls{});
}

RelayControls RelayBox::controls() const {
    RelayControls c;
    c.enabled = Enabled->isChecked();
    c.target = Target->text();
    c.key = Key->text();
    c.videoKbps = VideoKbps->text();
    c.audioKbps = AudioKbps->text();
    c.keyFrameSeconds = KeyFrameSeconds->text();
    return c;
}

void RelayBox::setControls(const RelayControls &c) {
    Enabled->setChecked(c.enabled);
    Target->setText(c.target);
    Key->setText(c.key);
    VideoKbps->setText(c.videoKbps);
    AudioKbps->setText(c.audioKbps);
    KeyFrameSeconds->setText(c.keyFrameSeconds);
    updateEnabled();
}

void RelayBox::updateEnabled() {
    const bool on = Enabled->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(Target), static_cast<QWidget *>(Key),
                       static_cast<QWidget *>(VideoKbps), static_cast<QWidget *>(AudioKbps),
                       static_cast<QWidget *>(KeyFrameSeconds)})
        w->setEnabled(on);
}

} // namespace zuv
