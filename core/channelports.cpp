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
    // A channel's tuning and saved settings are the card's: while another graph plays (a
    // hand-built file graph steps channels with the arrows, the chat server listens on after its
    // broadcast), the channel is only noted.
    const SourceMode mode = m_core.source().mode();
    if (mode == SourceMode::Tv || mode == SourceMode::Fm || mode == SourceMode::BcastPrev ||
        mode == SourceMode::BcastNoPrev)
        m_core.channels().ChangeChannel(index);
    else
        m_core.channels().noteChannel(index);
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
