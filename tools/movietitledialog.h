#pragma once

#include "tools/htmlpage.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;

namespace zuv {

class DialogService;

// Name selection among the titles a movie search found: a visible list of titles and a hidden
// list of their page addresses at the same indexes.
class TForm20 : public QDialog {
    Q_OBJECT
public:
    explicit TForm20(QWidget *parent = nullptr);

    // automatic: true while the automatic lookup answers the dialog (no "No entry" box then).
    void attach(DialogService *dialogs, std::function<bool()> automatic);

    void setEntries(const QList<HtmlPage::Link> &entries);
    int entryCount() const;
    void selectFirst();
    void select(int index);
    void showWithoutFocus();
    // Modal to the application, but without blocking the caller.
    void showModal();

    void Button1Click(); // OK
    void Button2Click(); // Cancel

    QListWidget *ListBox1 = nullptr; // titles
    QListWidget *ListBox2 = nullptr; // addresses, never shown

signals:
    void entryChosen(const QString &title, const QUrl &url);

private:
    DialogService *m_dialogs = nullptr;
    std::function<bool()> m_automatic;
};

} // namespace zuv
