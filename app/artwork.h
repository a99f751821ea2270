#pragma once

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace zuv {

// A thin bar beside a side panel; dragging it changes the panel's width.
class PanelSplitter : public QWidget {
public:
    PanelSplitter(QWidget *panel, bool panelOnLeft, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QWidget *m_panel;
    bool m_panelOnLeft;
    qreal m_pressX = 0;
    int m_pressWidth = 0;
};

// Transport glyphs, drawn in the palette's button text colour at the size a button asks for:
// 0 previous, 1 slow, 2 pause, 3 play, 4 stop, 5 fast, 6 next, 7 small window, 8 desktop view,
// 9 full screen, 10 normal rate, 11 image settings, 12 play in the TV layout, 13 open.
QIcon drawGlyph(int index);
QIcon drawTrayIcon();
QPixmap drawLogo();

// The logo's label draws the logo when it is first shown: the two sizes of a bold font it takes
// were as much work as the rest of the main window, before its first paint, for a logo that
// most runs never show.
class LogoLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace zuv
