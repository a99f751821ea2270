#pragma once

#include "model/sourcemode.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace zuv {

// Every user command, reached by its component name ("Play1", "Capture1", "SpeedButton7"...).
// Menus, buttons, keys, hot keys, MPRIS, the scheduler and the chat server all run commands
// through this one table; the window's actions only mirror the state held here.
class CommandTable : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString id;
        // The key of the command's caption in the language table; empty when the table does
        // not list the command, whose caption then stays English.
        QString captionKey;
        QString englishCaption;
        QString caption; // as the language chosen last gives it
        bool checkable = false;
        // Shown only while one of these modes is current; empty: not bound to a mode.
        QList<SourceMode> modes;
        std::function<void()> handler;
        // Set for a check mark that mirrors a value held elsewhere: asked to change that value.
        std::function<void(bool)> checkedOwner;
        bool checked = false;
        bool enabled = true;
        bool visible = true;
    };

    // Holds every command of the program, unbound, in its designed initial state.
    explicit CommandTable(QObject *parent = nullptr);

    bool contains(const QString &id) const { return m_index.contains(id); }
    QStringList ids() const;
    const Entry *entry(const QString &id) const;

    // The owner of a command's behaviour binds it once; a later binding replaces it.
    void bind(const QString &id, std::function<void()> handler);

    // As a menu item is chosen: a checkable command flips its check mark first. False when the
    // command is unknown, disabled or unbound.
    bool trigger(const QString &id);
    // Runs the handler with the check mark as it is (a control that already flipped it).
    bool run(const QString &id);

    bool isChecked(const QString &id) const;
    // A check mark with an owner asks the owner to change its value and shows the change once
    // the owner reports it through mirrorChecked.
    void setChecked(const QString &id, bool checked);
    // The check mark mirrors a value `owner` holds; see setChecked.
    void delegateChecked(const QString &id, std::function<void(bool)> owner);
    void mirrorChecked(const QString &id, bool checked);
    bool isEnabled(const QString &id) const;
    void setEnabled(const QString &id, bool enabled);
    bool isVisible(const QString &id) const;
    void setVisible(const QString &id, bool visible);

    QString caption(const QString &id) const;
    void setCaption(const QString &id, const QString &caption);
    // Every command the language table lists takes the text of its caption key.
    void translateCaptions(const std::function<QString(const QString &key)> &text);
    void restoreEnglishCaptions();

    // The commands that show while `mode` is current, in table order.
    QStringList modeItems(SourceMode mode) const;
    void setModeItemsVisible(SourceMode mode, bool visible);

signals:
    void checkedChanged(const QString &id, bool checked);
    void enabledChanged(const QString &id, bool enabled);
    void visibleChanged(const QString &id, bool visible);
    void captionChanged(const QString &id, const QString &caption);

private:
    Entry *find(const QString &id);
    const Entry *find(const QString &id) const;
    void add(Entry entry);

    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
};

} // namespace zuv
