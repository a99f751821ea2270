#pragma once

#include "platform/dialogs.h"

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

    QString getOpenFileName(QWidget *owner, const FileDialogOptions &options) override;
    QStringList getOpenFileNames(QWidget *owner, const FileDialogOptions &options) override;
    QString getSaveFileName(QWidget *owner, const FileDialogOptions &options) override;
};

} // namespace zuv
