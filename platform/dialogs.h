#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace zuv {

// Filters are written as the program's dialogs describe them: "Desc (*.ext)|*.ext|Other|*.a;*.b".
struct FileDialogOptions {
    QString title;
    QString initialFolder;
    QString fileName;
    QString filter;
    int filterIndex = 1; // 1-based, as the filter string counts
    QString defaultExtension;
    // openFileName asks for a name to save under, which need not exist yet.
    bool forSaving = false;
};

// Message boxes and file dialogs. Behaviour code asks through this so that tests can answer.
class DialogService {
public:
    enum class Icon { None, Information, Warning, Error, Question };

    virtual ~DialogService() = default;

    // Nothing here waits: every call returns at once and the event loop goes on while a box or
    // a file dialog is open. Boxes are shown one at a time, in the order they were asked for; a
    // box asked for while another is open waits behind it.

    // A box with one OK button. An empty caption shows the application title.
    virtual void showMessage(const QString &text, Icon icon = Icon::None, QWidget *owner = nullptr,
                             const QString &caption = {}) = 0;

    // A box with one OK button whose closing the caller hears of: `closed` runs once the box has
    // gone, closed by the user or by closeMessage. Returns the box's number for closeMessage.
    virtual int openMessage(const QString &text, std::function<void()> closed = {},
                            Icon icon = Icon::None, QWidget *owner = nullptr,
                            const QString &caption = {}) = 0;
    // Closes an open (or still waiting) box as OK would; a box already closed is left alone.
    virtual void closeMessage(int box) = 0;
    // A Yes/No box: `answered` runs once the box has gone, with true for Yes (closing it
    // otherwise answers No).
    virtual void openQuestion(const QString &text, std::function<void(bool)> answered,
                              Icon icon = Icon::Question, QWidget *owner = nullptr,
                              const QString &caption = {}) = 0;
    // An open-file dialog (a save dialog with options.forSaving): `chosen` runs with the file,
    // or with an empty name when the user cancels.
    virtual void openFileName(QWidget *owner, const FileDialogOptions &options,
                              std::function<void(const QString &)> chosen) = 0;
    // An open dialog for several existing files: `chosen` runs with them, empty on cancel.
    virtual void openFileNames(QWidget *owner, const FileDialogOptions &options,
                               std::function<void(const QStringList &)> chosen) = 0;

    // The caption of boxes that give none ("Loading..." while the program starts). Kept here
    // rather than as Qt's display name, which Qt would append to every window's title.
    QString applicationTitle() const { return m_applicationTitle; }
    void setApplicationTitle(const QString &title) { m_applicationTitle = title; }
    QString captionOr(const QString &caption) const {
        return caption.isEmpty() ? m_applicationTitle : caption;
    }

private:
    QString m_applicationTitle = QStringLiteral("ZUV Player");
};

} // namespace zuv
