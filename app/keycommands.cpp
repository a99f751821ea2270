#include "app/keycommands.h"

#include "app/mainwindow_ui.h"
#include "app/secondarywindows.h"
#include "app/toolcommands.h"
#include "app/videodisplay.h"
#include "core/channelports.h"
#include "core/playercore.h"
#include "platform/globalhotkeys.h"
#include "platform/videorenderer.h"
#include "playback/videoscreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QWheelEvent>

namespace zuv {

namespace {
constexpr int kFileInformationHeight = 900;
constexpr int kFileInformationPointSize = 9;
} // namespace

// The keyboard keeps one port for its life; this one follows whichever is set (the player's
// channel list unless a test sets another).
class KeyCommands::ChannelPortRelay final : public ChannelListPort {
public:
    // Holds a reference to the owner's pointer, not a copy of it, so a later setChannelPort takes
    // effect on the next call.
    explicit ChannelPortRelay(ChannelListPort *&target) : m_target(target) {}
    int channelCount() const override { return m_target->channelCount(); }
    QString channelName(int index) const override { return m_target->channelName(index); }
    int selectedChannel() const override { return m_target->selectedChannel(); }
    void changeChannel(int index) override { m_target->changeChannel(index); }
    QList<ChannelNumberRecord> channelTable() const override { return m_target->channelTable(); }

private:
    ChannelListPort *&m_target;
};

// m_relay is built before m_channels has its value. That works because the relay only binds the
// reference here and first reads it when a channel call arrives.
KeyCommands::KeyCommands(MainWindowUi &ui_, QMainWindow &window, PlayerCore &core,
                         VideoDisplay &display, ToolCommands &tools)
    : QObject(&window), ui(ui_), m_window(window), m_core(core), m_display(display), m_tools(tools),
      m_coreChannels(std::make_unique<CoreChannelList>(core)),
      m_relay(std::make_unique<ChannelPortRelay>(m_channels)), m_channels(m_coreChannels.get()) {
    setObjectName(QStringLiteral("KeyCommands"));
    // KeyboardHost is a private base, so the conversion has to happen inside this class;
    // make_unique could not do it.
    KeyboardHost &host = *this;
    m_keyboard = std::make_unique<KeyboardControl>(core, host, *m_relay, *ui.Timer5);
    connect(ui.Timer5, &QTimer::timeout, this, [this] { m_keyboard->Timer5Timer(); });
    qApp->installEventFilter(this);

    // A hot key service supplied from outside is used as it is and stays with its owner; otherwise
    // the system one is created and kept in m_ownHotKeys.
    GlobalHotKeys *hotKeys = core.services().hotKeys;
    if (!hotKeys) {
        m_ownHotKeys = createSystemHotKeys();
        hotKeys = m_ownHotKeys.get();
    }
    // Without hot keys the list of ids stays empty and the rest of the keyboard still works.
    if (!hotKeys->available())
        core.log().add(QStringLiteral("global hot keys are unavailable"));
    else
        m_hotKeyIds = m_keyboard->registerHotKeys(*hotKeys);
}

KeyCommands::~KeyCommands() {
    qApp->removeEventFilter(this);
}

// Null goes back to the player's own list. The port is not owned, so it must outlive its use here.
void KeyCommands::setChannelPort(ChannelListPort *port) {
    m_channels = port ? port : m_coreChannels.get();
}

bool KeyCommands::ownWidget(QObject *object) const {
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return false;
    // The full-screen and desktop pictures are windows of their own that the window owns.
    const QWidget *window = widget->window();
    // Dialogs owned by the main window fail the VideoScreen cast, so their keys and wheel turns
    // stay their own.
    return window == &m_window || (window->parentWidget() == &m_window &&
                                   qobject_cast<const VideoScreen *>(window) != nullptr);
}

bool KeyCommands::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    // A press travels up before its release comes: after the release any press is a new one.
    // Not so for a release while the press is still being handled: its box waits for the user,
    // who lets go of the keys, and the press travels on up once the box is closed.
    if (type == QEvent::KeyRelease && !m_inKeyDown)
        m_lastEvent = nullptr;
    if ((type != QEvent::KeyPress && type != QEvent::Wheel) || !ownWidget(watched))
        return QObject::eventFilter(watched, event);
    const auto *input = static_cast<const QInputEvent *>(event);
    auto *widget = static_cast<QWidget *>(watched);
    // An event a child ignored travels up to its parents: it was handled at the child.
    if (event == m_lastEvent && input->timestamp() == m_lastTimestamp && m_lastWidget &&
        widget != m_lastWidget && widget->isAncestorOf(m_lastWidget))
        return QObject::eventFilter(watched, event);
    m_lastEvent = event;
    m_lastTimestamp = input->timestamp();
    m_lastWidget = widget;

    if (type == QEvent::Wheel) {
        const bool overVideo = widget == &m_window || widget == ui.videoArea ||
                               ui.videoArea->isAncestorOf(widget) || widget->window() != &m_window;
        const int delta = static_cast<const QWheelEvent *>(event)->angleDelta().y();
        if (overVideo && delta != 0)
            m_keyboard->mouseWheel(delta < 0);
        return QObject::eventFilter(watched, event);
    }

    const auto *key = static_cast<const QKeyEvent *>(event);
    // Tab and Backtab move the focus from control to control, wherever it is.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return QObject::eventFilter(watched, event);
    KeyPress press;
    press.key = key->key();
    press.modifiers = key->modifiers();
    press.keypad = key->modifiers().testFlag(Qt::KeypadModifier);
    {
        const QScopedValueRollback<bool> handling(m_inKeyDown, true);
        m_keyboard->FormKeyDown(press);
    }
    // The sliders and boxes must not act on a key the window has used.
    for (QWidget *control :
         {static_cast<QWidget *>(ui.SoundLevel), static_cast<QWidget *>(ui.SoundLevel2),
          static_cast<QWidget *>(ui.TrackBar1), static_cast<QWidget *>(ui.CheckBox1),
          static_cast<QWidget *>(ui.CheckBox2), static_cast<QWidget *>(ui.CheckBox3)})
        if (widget == control)
            return true;
    return QObject::eventFilter(watched, event);
}

// --- What the keys reach of the window ------------------------------------------------------

int KeyCommands::brightness() const {
    return m_display.overlayRenderer().colorControl().brightness;
}

void KeyCommands::setBrightness(int value) {
    VideoRenderer &overlay = m_display.overlayRenderer();
    // The whole colour control is read and written back so that only the brightness changes.
    ColorControl control = overlay.colorControl();
    control.brightness = value;
    overlay.setColorControl(control);
    // Files opened later start with it.
    m_core.settings().brightness = value;
    if (TColorControlForm *colors = m_display.colorForm())
        colors->GetValues();
}

void KeyCommands::resetColors() {
    // An existing colour form does the reset through its own button handler; the renderer is reset
    // directly only when there is no form.
    if (TColorControlForm *colors = m_display.colorForm()) {
        colors->SpeedButton1Click();
        return;
    }
    m_display.overlayRenderer().restoreDefaultColors();
}

bool KeyCommands::statusBarVisible() const {
    return m_display.windowState().statusBarShown();
}

bool KeyCommands::fileInformationVisible() const {
    return m_display.windowState().onScreenMemoShown();
}

void KeyCommands::hideFileInformation() {
    if (TForm5 *properties = m_tools.fileProperties())
        properties->cancelMediaSummary();
    m_display.windowState().setOnScreenMemoShown(false);
    ui.Memo2->clear();
}

void KeyCommands::showFileInformation(const QString &file) {
    QPlainTextEdit &memo = *ui.Memo2;
    memo.resize(memo.width(), kFileInformationHeight);
    QFont font = memo.font();
    font.setBold(false);
    font.setPointSize(kFileInformationPointSize);
    memo.setFont(font);
    m_display.windowState().setOnScreenMemoShown(true);
    memo.appendPlainText(file);
    memo.appendPlainText(QString());
    if (TForm5 *properties = m_tools.fileProperties())
        properties->AppendMediaSummary(&memo);
}

void KeyCommands::showOnScreenPanel(const QString &text) {
    ui.Panel2->setText(text);
    ui.Panel2->show();
}

void KeyCommands::hideOnScreenPanel() {
    ui.Panel2->hide();
}

} // namespace zuv
