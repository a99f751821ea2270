#pragma once

#include "core/broadcastoptions.h"

#include <QGroupBox>

class QCheckBox;
class QLineEdit;

namespace zuv {

// "Relay": where a broadcast is sent once more, as Broadcasting Options and the Control Panel's
// broadcast tab edit it. The stream key is shown as a password.
class RelayBox : public QGroupBox {
    Q_OBJECT
public:
    explicit RelayBox(QWidget *parent = nullptr);

    RelayControls controls() const;
    void setControls(const RelayControls &controls);

    QCheckBox *Enabled = nullptr;
    QLineEdit *Target = nullptr;
    QLineEdit *Key = nullptr;
    QLineEdit *VideoKbps = nullptr;
    QLineEdit *AudioKbps = nullptr;
    QLineEdit *KeyFrameSeconds = nullptr;

private:
    void updateEnabled();
};

} // namespace zuv
