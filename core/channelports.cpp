#include "core/channelports.h"

#include "capture/channelunit.h"
#include "capture/fmradio.h"
#include "core/playercore.h"

namespace zuv {

bool CoreChannelList::fm() const {
    return m_core.fmRadio().running();
}

int CoreChannelList::channelCount() const {
    return int(fm() ? m_core.fmRadio().stations().size() : m_core.channels().channels().size());
}

QString CoreChannelList::channelName(int index) const {
    if (fm())
        return m_core.fmRadio().stations().value(index);
    const QList<TChannel> &channels = m_core.channels().channels();
    return index >= 0 && index < channels.size() ? channels.at(index).name : QString();
}

int CoreChannelList::selectedChannel() const {
    return fm() ? m_core.fmRadio().selected() : m_core.channels().selectedIndex();
}

void CoreChannelList::changeChannel(int index) {
    if (fm()) {
        // Selecting a station tunes it, as a click on it does.
        m_core.fmRadio().select(index);
        m_core.fmRadio().ListBox2Click();
        return;
    }
    m_core.channels().ChangeChannel(index);
}

QList<ChannelNumberRecord> CoreChannelList::channelTable() const {
    QList<ChannelNumberRecord> records;
    if (!m_core.channels().table().isOpen())
        return records;
    for (const ChannelRecord &record : m_core.channels().table().records())
        records.append({record.channel_name, record.channel_hotkey});
    return records;
}

} // namespace zuv
