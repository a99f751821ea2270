#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace zuv {

class DialogService;

// What the disc's autorun.inf asks of the components installer and of playback.
struct AutorunChoices {
    bool vobsub = false;
    bool ac3 = false;
    bool realmedia = false;
    bool matroska = false;
    bool startFullScreen = false;
};

// The memo text that tells the user what to put on the disc for the playing file.
QString autorunInstructionText(const QString &currentFile);

// Writes the autorun keys into the INI file, keeping its other sections and keys. False when a
// key cannot be written.
bool writeAutorunInf(const QString &infPath, const QString &currentFile,
                     const AutorunChoices &choices);

// The Autorun.inf Maker window: instructions, the four filters to install from the disc,
// full-screen start and the button that writes the file.
class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(QWidget *parent = nullptr);

    // Fills the instructions for the playing file and shows the window (not modal, on top).
    void showFor(const QString &currentFile, DialogService &dialogs);
    // "Create autorun.inf": asks where and returns; once answered, writes and hides, or stays
    // open on cancel or failure.
    void createAutorunInf();

    AutorunChoices choices() const;

    QPlainTextEdit *instructionMemo = nullptr;
    QCheckBox *vobsubBox = nullptr;
    QCheckBox *ac3Box = nullptr;
    QCheckBox *realMediaBox = nullptr;
    QCheckBox *matroskaBox = nullptr;
    QCheckBox *fullScreenBox = nullptr;
    QPushButton *createButton = nullptr;

private:
    QString m_currentFile;
    DialogService *m_dialogs = nullptr;
};

} // namespace zuv
