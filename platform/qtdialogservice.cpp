#include "platform/qtdialogservice.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace zuv {

using namespace Qt::StringLiterals;

namespace {

QMessageBox::Icon toQtIcon(DialogService::Icon icon) {
    switch (icon) {
    case DialogService::Icon::Information:
        return QMessageBox::Information;
    case DialogService::Icon::Warning:
        return QMessageBox::Warning;
    case DialogService::Icon::Error:
        return QMessageBox::Critical;
    case DialogService::Icon::Question:
        return QMessageBox::Question;
    case DialogService::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton runBox(const QString &text, DialogService::Icon icon, QWidget *owner,
                                   const QString &caption, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton) {
    QMessageBox box(toQtIcon(icon), caption, text, buttons, owner);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString maskToQt(const QString &mask) {
    const QString trimmed = mask.trimmed();
    return trimmed == u"*.*"_s ? QStringLiteral("*") : trimmed;
}

void configureFileDialog(QFileDialog &dialog, const FileDialogOptions &options,
                         QFileDialog::AcceptMode acceptMode, QFileDialog::FileMode fileMode,
                         const QString &applicationTitle) {
    // Without a title the desktop would show the executable's name.
    dialog.setWindowTitle(options.title.isEmpty() ? applicationTitle : options.title);
    dialog.setAcceptMode(acceptMode);
    dialog.setFileMode(fileMode);

    const QStringList filters = nameFiltersFromVcl(options.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = options.filterIndex - 1;
        dialog.selectNameFilter(filters.value(index >= 0 && index < filters.size() ? index : 0));
    }

    QString suffix = options.defaultExtension.trimmed();
    while (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);

    // A file name with a folder of its own wins over the initial folder.
    const QFileInfo file(options.fileName);
    if (!options.fileName.isEmpty() && file.isAbsolute()) {
        dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.fileName());
    } else {
        if (!options.initialFolder.isEmpty() && QDir(options.initialFolder).exists())
            dialog.setDirectory(options.initialFolder);
        if (!options.fileName.isEmpty())
            dialog.selectFile(options.fileName);
    }
}

// Runs one file dialog; returns the chosen files, empty on cancel.
QStringList runFileDialog(QWidget *owner, const FileDialogOptions &options,
                          QFileDialog::AcceptMode acceptMode, QFileDialog::FileMode fileMode,
                          const QString &applicationTitle) {
    QFileDialog dialog(owner);
    configureFileDialog(dialog, options, acceptMode, fileMode, applicationTitle);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

QStringList nameFiltersFromVcl(const QString &filter) {
    // A trailing "(...)" that lists masks is the description's own copy of the masks.
    static const QRegularExpression shownMasks(QStringLiteral(R"(\s*\([^()]*\*[^()]*\)\s*$)"));

    QStringList result;
    if (filter.trimmed().isEmpty())
        return result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QStringList masks;
        if (i + 1 < parts.size()) {
            for (const QString &mask : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
                const QString qtMask = maskToQt(mask);
                if (!qtMask.isEmpty() && !masks.contains(qtMask))
                    masks.append(qtMask);
            }
        }
        if (masks.isEmpty())
            masks.append(QStringLiteral("*"));

        QString description = parts.at(i);
        description.remove(shownMasks);
        description = description.trimmed();
        const QString maskText = masks.join(u' ');
        result.append(description.isEmpty() ? maskText : description + u" ("_s + maskText + u')');
    }
    return result;
}

void QtDialogService::showMessage(const QString &text, Icon icon, QWidget *owner,
                                  const QString &caption) {
    runBox(text, icon, owner, captionOr(caption), QMessageBox::Ok, QMessageBox::Ok);
}

bool QtDialogService::askYesNo(const QString &text, Icon icon, QWidget *owner,
                               const QString &caption) {
    return runBox(text, icon, owner, captionOr(caption), QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::Yes) == QMessageBox::Yes;
}

int QtDialogService::openMessage(const QString &text, std::function<void()> closed, Icon icon,
                                 QWidget *owner, const QString &caption) {
    auto *box = new QMessageBox(toQtIcon(icon), captionOr(caption), text, QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modal as the blocking boxes are, but shown without an event loop of its own.
    box->setWindowModality(Qt::ApplicationModal);
    const int number = ++m_lastBox;
    m_openBoxes.insert(number, box);
    QObject::connect(box, &QDialog::finished, box, [this, number, closed = std::move(closed)] {
        m_openBoxes.remove(number);
        if (closed)
            closed();
    });
    box->show();
    return number;
}

void QtDialogService::closeMessage(int box) {
    if (const QPointer<QMessageBox> open = m_openBoxes.value(box))
        open->done(QMessageBox::Ok);
}

void QtDialogService::openQuestion(const QString &text, std::function<void(bool)> answered,
                                   Icon icon, QWidget *owner, const QString &caption) {
    auto *box = new QMessageBox(toQtIcon(icon), captionOr(caption), text,
                                QMessageBox::Yes | QMessageBox::No, owner);
    box->setDefaultButton(QMessageBox::Yes);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    QObject::connect(box, &QDialog::finished, box, [box, answered = std::move(answered)] {
        if (answered)
            answered(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    box->show();
}

void QtDialogService::openFileName(QWidget *owner, const FileDialogOptions &options,
                                   std::function<void(const QString &)> chosen) {
    auto *dialog = new QFileDialog(owner);
    if (options.forSaving)
        configureFileDialog(*dialog, options, QFileDialog::AcceptSave, QFileDialog::AnyFile,
                            applicationTitle());
    else
        configureFileDialog(*dialog, options, QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
                            applicationTitle());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(
        dialog, &QDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
            const QString file =
                result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
            if (chosen)
                chosen(file);
        });
    dialog->open();
}

QString QtDialogService::getOpenFileName(QWidget *owner, const FileDialogOptions &options) {
    return runFileDialog(owner, options, QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
                         applicationTitle())
        .value(0);
}

QStringList QtDialogService::getOpenFileNames(QWidget *owner, const FileDialogOptions &options) {
    return runFileDialog(owner, options, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles,
                         applicationTitle());
}

QString QtDialogService::getSaveFileName(QWidget *owner, const FileDialogOptions &options) {
    return runFileDialog(owner, options, QFileDialog::AcceptSave, QFileDialog::AnyFile,
                         applicationTitle())
        .value(0);
}

} // namespace zuv
