#pragma once

#include "platform/dialogs.h"

#include <QHash>
#include <QPointer>

class QMessageBox;

namespace zuv {

// Converts a filter written as "Desc (*.ext)|*.ext|Other|*.a;*.b" into QFileDialog name filters,
// one per description/mask pair: "Desc (*.ext)", "Other (*.a *.b)". A mask list already shown in
// the description is replaced by the real masks; "*.*" becomes "*" because on Linux it would hide
// files without a dot. A description without a mask matches every file.
QStringList nameFiltersFromVcl(const QString &filter);

// The real dialogs: QMessageBox and QFileDialog.
class QtDialogService : public DialogService {
public:
    void showMessage(const QString &text, Icon icon = Icon::None, QWidget *owner = nullptr,
                     const QString &caption = {}) override;
    bool askYesNo(const QString &text, Icon icon = Icon::Information, QWidget *owner = nullptr,
                  const QString &caption = {}) override;

    int openMessage(const QString &text, std::function<void()> closed = {}, Icon icon = Icon::None,
                    QWidget *owner = nullptr, const QString &caption = {}) override;
    void closeMessage(int box) override;
    void openQuestion(const QString &text, std::function<void(bool)> answered,
                      Icon icon = Icon::Question, QWidget *owner = nullptr,
                      const QString &caption = {}) override;
    void openFileName(QWidget *owner, const FileDialogOptions &options,
                      std::function<void(const QString &)> chosen) override;

    QString getOpenFileName(QWidget *owner, const FileDialogOptions &options) override;
    QStringList getOpenFileNames(QWidget *owner, const FileDialogOptions &options) override;
    QString getSaveFileName(QWidget *owner, const FileDialogOptions &options) override;

private:
    QHash<int, QPointer<QMessageBox>> m_openBoxes;
    int m_lastBox = 0;
};

} // namespace zuv
