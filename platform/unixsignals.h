#pragma once

#include <QObject>

class QSocketNotifier;

namespace zuv {

// Turns SIGTERM and SIGINT into a Qt signal on the UI thread, so that the program can close
// its main window normally instead of dying mid-write.
class UnixSignals : public QObject {
    Q_OBJECT
public:
    explicit UnixSignals(QObject *parent = nullptr);
    ~UnixSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace zuv
