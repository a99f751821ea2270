#include "platform/qtdialogservice.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

#include <utility>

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

QtDialogService::QtDialogService() : m_context(std::make_unique<QObject>()) {}

QtDialogService::~QtDialogService() {
    m_context.reset(); // no box's signal reaches this object from here on
    delete m_shownBox.data();
}

void QtDialogService::showMessage(const QString &text, Icon icon, QWidget *owner,
                                  const QString &caption) {
    enqueue({0, text, icon, owner, caption, false, {}});
}

int QtDialogService::openMessage(const QString &text, std::function<void()> closed, Icon icon,
                                 QWidget *owner, const QString &caption) {
    return enqueue({0, text, icon, owner, caption, false, [closed = std::move(closed)](bool) {
                        if (closed)
                            closed();
                    }});
}

void QtDialogService::closeMessage(int box) {
    if (box == 0)
        return;
    if (m_shown.number == box) {
        if (m_shownBox)
            m_shownBox->done(QMessageBox::Ok);
        return;
    }
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting.at(i).number != box)
            continue;
        const Box closed = m_waiting.takeAt(i);
        if (closed.done)
            closed.done(false);
        return;
    }
}

void QtDialogService::openQuestion(const QString &text, std::function<void(bool)> answered,
                                   Icon icon, QWidget *owner, const QString &caption) {
    enqueue({0, text, icon, owner, caption, true, std::move(answered)});
}

int QtDialogService::enqueue(Box box) {
    box.number = ++m_lastBox;
    // The caption is the one of the moment the box was asked for.
    box.caption = captionOr(box.caption);
    m_waiting.append(std::move(box));
    const int number = m_lastBox;
    showNext();
    return number;
}

void QtDialogService::showNext() {
    if (m_shown.number != 0 || m_waiting.isEmpty())
        return;
    m_shown = m_waiting.takeFirst();
    const bool question = m_shown.question;
    auto *box = new QMessageBox(toQtIcon(m_shown.icon), m_shown.caption, m_shown.text,
                                question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                                m_shown.owner.data());
    box->setDefaultButton(question ? QMessageBox::Yes : QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modal as a box run with its own event loop would be, without that loop.
    box->setWindowModality(Qt::ApplicationModal);
    m_shownBox = box;
    const int number = m_shown.number;
    QObject::connect(box, &QDialog::finished, m_context.get(), [this, box, number] {
        if (m_shown.number == number)
            finishShown(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    // A box taken down with its owner never finishes: it counts as closed.
    QObject::connect(box, &QObject::destroyed, m_context.get(), [this, number] {
        if (m_shown.number == number)
            finishShown(false);
    });
    box->show();
}

void QtDialogService::finishShown(bool yes) {
    const Box finished = std::exchange(m_shown, Box{});
    m_shownBox.clear();
    // The next box comes up before the answer's effects, which may ask for boxes of their own:
    // those wait behind the ones asked for earlier.
    showNext();
    if (finished.done)
        finished.done(yes);
}

void QtDialogService::openFileName(QWidget *owner, const FileDialogOptions &options,
                                   std::function<void(const QString &)> chosen) {
    openFileDialog(owner, options, false, [chosen = std::move(chosen)](const QStringList &files) {
        if (chosen)
            chosen(files.value(0));
    });
}

void QtDialogService::openFileNames(QWidget *owner, const FileDialogOptions &options,
                                    std::function<void(const QStringList &)> chosen) {
    openFileDialog(owner, options, true, std::move(chosen));
}

void QtDialogService::openFileDialog(QWidget *owner, const FileDialogOptions &options, bool several,
                                     std::function<void(const QStringList &)> chosen) {
    auto *dialog = new QFileDialog(owner);
    if (options.forSaving)
        configureFileDialog(*dialog, options, QFileDialog::AcceptSave, QFileDialog::AnyFile,
                            applicationTitle());
    else
        configureFileDialog(*dialog, options, QFileDialog::AcceptOpen,
                            several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile,
                            applicationTitle());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, chosen = std::move(chosen)](int result) {
                         const QStringList files =
                             result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
                         if (chosen)
                             chosen(files);
                     });
    dialog->open();
}

} // namespace zuv
