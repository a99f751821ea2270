#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <QPointer>

#include <memory>

class QMessageBox;

namespace zuv {

// Converts a filter written as "Desc (*.ext)|*.ext|Other|*.a;*.b" into QFileDialog name filters,
// one per description/mask pair: "Desc (*.ext)", "Other (*.a *.b)". A mask list already shown in
// the description is replaced by the real masks; "*.*" becomes "*" because on Linux it would hide
// files without a dot. A description without a mask matches every file.
QStringList nameFiltersFromVcl(const QString &filter);

// The real dialogs: QMessageBox and QFileDialog, none of them run with an event loop of its own.
// Boxes wait in one queue and show one at a time, so that a box asked for while another is open
// never hides behind it or hides it.
class QtDialogService : public DialogService {
public:
    QtDialogService();
    ~QtDialogService() override;
    QtDialogService(const QtDialogService &) = delete;
    QtDialogService &operator=(const QtDialogService &) = delete;

    void showMessage(const QString &text, Icon icon = Icon::None, QWidget *owner = nullptr,
                     const QString &caption = {}) override;
    int openMessage(const QString &text, std::function<void()> closed = {}, Icon icon = Icon::None,
                    QWidget *owner = nullptr, const QString &caption = {}) override;
    void closeMessage(int box) override;
    void openQuestion(const QString &text, std::function<void(bool)> answered,
                      Icon icon = Icon::Question, QWidget *owner = nullptr,
                      const QString &caption = {}) override;
    void openFileName(QWidget *owner, const FileDialogOptions &options,
                      std::function<void(const QString &)> chosen) override;
    void openFileNames(QWidget *owner, const FileDialogOptions &options,
                       std::function<void(const QStringList &)> chosen) override;

    // The boxes asked for and not yet shown, behind the one on screen.
    qsizetype waitingBoxes() const { return m_waiting.size(); }

private:
    struct Box {
        int number = 0;
        QString text;
        Icon icon = Icon::None;
        QPointer<QWidget> owner;
        QString caption;
        bool question = false;
        std::function<void(bool yes)> done;
    };

    int enqueue(Box box);
    void showNext();
    void finishShown(bool yes);
    void openFileDialog(QWidget *owner, const FileDialogOptions &options, bool several,
                        std::function<void(const QStringList &)> chosen);

    QList<Box> m_waiting;
    Box m_shown;                      // number 0 when no box is on screen
    QPointer<QMessageBox> m_shownBox; // the widget of m_shown
    // Receives the boxes' signals, so that none reaches a service that has gone.
    std::unique_ptr<QObject> m_context;
    int m_lastBox = 0;
};

} // namespace zuv
