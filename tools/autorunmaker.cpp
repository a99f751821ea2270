#include "tools/autorunmaker.h"

#include "platform/dialogs.h"
#include "platform/inifile.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcAutorun, "zuv.autorun")

using namespace Qt::StringLiterals;

namespace zuv {

namespace {

QString withExtension(const QString &fileName, const QString &extension) {
    return QFileInfo(fileName).completeBaseName() + extension;
}

QString flag(bool on) {
    return on ? u"1"_s : u"0"_s;
}

} // namespace

QString autorunInstructionText(const QString &currentFile) {
    const QString name = QFileInfo(currentFile).fileName();
    return u"Make a CD compilation with autorun.inf, zuvplayer.exe and "_s + name +
           u". Make sure you put them in the root folder of the CD. If you have a subtitle file "
           u"make sure its file name is "_s +
           withExtension(name, u".sub"_s) + u" (or "_s + withExtension(name, u".srt"_s) + u")."_s;
}

bool writeAutorunInf(const QString &infPath, const QString &currentFile, const AutorunChoices &c) {
    // A line break in the name would add lines of its own; check before writing anything.
    const QString name = QFileInfo(currentFile).fileName();
    if (name.contains(u'\n') || name.contains(u'\r'))
        return false;
    IniFile inf(infPath);
    const bool anyFilter = c.vobsub || c.ac3 || c.realmedia || c.matroska;
    const QString filters = u"AutoInstallFilters"_s;
    return inf.writeString(u"AutoRun"_s, u"open"_s, u"zuvplayer.exe"_s) &&
           inf.writeString(u"PlayZUV"_s, u"file"_s, name) &&
           inf.writeString(filters, u"usezuvcomp"_s, flag(anyFilter)) &&
           inf.writeString(filters, u"vobsub"_s, flag(c.vobsub)) &&
           inf.writeString(filters, u"ac3"_s, flag(c.ac3)) &&
           inf.writeString(filters, u"realmedia"_s, flag(c.realmedia)) &&
           inf.writeString(filters, u"matroska"_s, flag(c.matroska)) &&
           inf.writeString(u"OtherOptions"_s, u"startfullscreen"_s, flag(c.startFullScreen));
}

TForm7::TForm7(QWidget *parent) : QDialog(parent) {
    setObjectName(u"TForm7"_s);
    setWindowTitle(u"ZUV Player Autorun.inf Maker"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);

    auto *column = new QVBoxLayout(this);
    instructionMemo = new QPlainTextEdit(this);
    instructionMemo->setObjectName(u"instructionMemo"_s);
    instructionMemo->setReadOnly(true);
    instructionMemo->setFixedHeight(90);
    column->addWidget(instructionMemo);

    for (const QString &line :
         {u"To have filters installed when the CD starts, put zuvcomp (the ZUV Player"_s,
          u"components installer) in the root folder of the CD as well, then tick the"_s,
          u"filters it should install:"_s})
        column->addWidget(new QLabel(line, this));

    const auto box = [this, column](const QString &name, const QString &text) {
        auto *check = new QCheckBox(text, this);
        check->setObjectName(name);
        column->addWidget(check);
        return check;
    };
    vobsubBox = box(u"vobsubBox"_s,
                    u"Direct Vob Sub (required in order to view subtitles in ZUV Player)"_s);
    ac3Box = box(u"ac3Box"_s,
                 u"AC3 Filter (required in order to decode AC3 Dolby Digital soundtracks)"_s);
    realMediaBox = box(u"realMediaBox"_s,
                       u"Real Media Splitter (required in order to decode Real Media content)"_s);
    matroskaBox =
        box(u"matroskaBox"_s, u"Matroska Splitter (required in order to play .MKV files)"_s);
    fullScreenBox = box(u"fullScreenBox"_s, u"Start playing in full screen"_s);

    createButton = new QPushButton(u"Create autorun.inf"_s, this);
    createButton->setObjectName(u"createButton"_s);
    column->addWidget(createButton, 0, Qt::AlignRight);
    connect(createButton, &QPushButton::clicked, this, [this] { createAutorunInf(); });
    hide();
}

void TForm7::showFor(const QString &currentFile, DialogService &dialogs) {
    m_currentFile = currentFile;
    m_dialogs = &dialogs;
    instructionMemo->setPlainText(autorunInstructionText(currentFile));
    show();
    raise();
}

AutorunChoices TForm7::choices() const {
    return {vobsubBox->isChecked(), ac3Box->isChecked(), realMediaBox->isChecked(),
            matroskaBox->isChecked(), fullScreenBox->isChecked()};
}

void TForm7::createAutorunInf() {
    if (!m_dialogs || m_currentFile.isEmpty())
        return;
    FileDialogOptions options;
    options.title = u"Save autorun.inf"_s;
    options.fileName = u"autorun.inf"_s;
    options.filter = u"Inf Files (*.inf)|*.inf"_s;
    options.initialFolder = QFileInfo(m_currentFile).absolutePath();
    options.forSaving = true;
    m_dialogs->openFileName(
        this, options,
        [this, guard = QPointer<TForm7>(this), movie = m_currentFile](const QString &infPath) {
            if (!guard || infPath.isEmpty())
                return;
            if (!writeAutorunInf(infPath, movie, choices())) {
                qCWarning(lcAutorun) << "cannot write" << infPath;
                m_dialogs->showMessage(
                    u"The file "_s + infPath +
                        u" could not be written. Check that the folder can be written "
                        u"to and that the video's file name has no line break."_s,
                    DialogService::Icon::Error, this);
                return;
            }
            hide();
        });
}

} // namespace zuv
