#include "app/artwork.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zuv {

namespace {

void triangle(QPainter &p, const QColor &colour, qreal left, qreal right, qreal top, qreal bottom,
              bool pointsRight) {
    const qreal middle = (top + bottom) / 2;
    QPainterPath path;
    if (pointsRight) {
        path.moveTo(left, top);
        path.lineTo(right, middle);
        path.lineTo(left, bottom);
    } else {
        path.moveTo(right, top);
        path.lineTo(left, middle);
        path.lineTo(right, bottom);
    }
    path.closeSubpath();
    p.fillPath(path, colour);
}

// One transport glyph in a 32x32 square.
void drawGlyphShape(QPainter &p, int index, const QColor &colour) {
    const QPen outline(colour, 2.5);
    switch (index) {
    case 0: // previous track
        p.fillRect(QRectF(5, 7, 3, 18), colour);
        triangle(p, colour, 8, 17, 7, 25, false);
        triangle(p, colour, 17, 26, 7, 25, false);
        break;
    case 1: // slow rate
        triangle(p, colour, 5, 15.5, 7, 25, false);
        triangle(p, colour, 15.5, 26, 7, 25, false);
        break;
    case 2: // pause
        p.fillRect(QRectF(8, 6, 6, 20), colour);
        p.fillRect(QRectF(18, 6, 6, 20), colour);
        break;
    case 3: // play
        triangle(p, colour, 9, 25, 6, 26, true);
        break;
    case 4: // stop
        p.fillRect(QRectF(8, 8, 16, 16), colour);
        break;
    case 5: // fast rate
        triangle(p, colour, 6, 16.5, 7, 25, true);
        triangle(p, colour, 16.5, 27, 7, 25, true);
        break;
    case 6: // next track
        triangle(p, colour, 6, 15, 7, 25, true);
        triangle(p, colour, 15, 24, 7, 25, true);
        p.fillRect(QRectF(24, 7, 3, 18), colour);
        break;
    case 7: // small window
        p.setPen(outline);
        p.drawRect(QRectF(4, 6, 24, 20));
        p.fillRect(QRectF(15, 15, 10, 8), colour);
        break;
    case 8: // desktop view
        p.setPen(outline);
        p.drawRect(QRectF(4, 5, 24, 16));
        p.fillRect(QRectF(14, 21, 4, 4), colour);
        p.fillRect(QRectF(9, 25, 14, 2.5), colour);
        break;
    case 9: { // full screen: four corners
        p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        const qreal a = 5, b = 27, len = 8;
        p.drawPolyline(QPolygonF({{a, a + len}, {a, a}, {a + len, a}}));
        p.drawPolyline(QPolygonF({{b - len, a}, {b, a}, {b, a + len}}));
        p.drawPolyline(QPolygonF({{b, b - len}, {b, b}, {b - len, b}}));
        p.drawPolyline(QPolygonF({{a + len, b}, {a, b}, {a, b - len}}));
        break;
    }
    case 10: { // normal rate
        QFont font;
        font.setPixelSize(17);
        font.setBold(true);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, u"1x"_s);
        break;
    }
    case 11: // image settings: a half-filled disc
        p.setPen(outline);
        p.drawEllipse(QRectF(5, 5, 22, 22));
        p.setBrush(colour);
        p.drawPie(QRectF(5, 5, 22, 22), 90 * 16, 180 * 16);
        break;
    case 12: // play in the TV layout: a screen with a play mark
        p.setPen(outline);
        p.drawRect(QRectF(3, 8, 26, 19));
        p.drawLine(QPointF(11, 3), QPointF(16, 8));
        p.drawLine(QPointF(21, 3), QPointF(16, 8));
        triangle(p, colour, 12, 22, 12, 23, true);
        break;
    case 13: { // open: the eject mark
        QPainterPath path;
        path.moveTo(16, 5);
        path.lineTo(27, 18);
        path.lineTo(5, 18);
        path.closeSubpath();
        p.fillPath(path, colour);
        p.fillRect(QRectF(5, 22, 22, 4), colour);
        break;
    }
    default:
        break;
    }
}

// Draws its glyph whenever a button paints, in the text colour of the palette in use, so that a
// dark style gets light glyphs and a disabled button a greyed one.
class GlyphEngine final : public QIconEngine {
public:
    explicit GlyphEngine(int index) : m_index(index) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        const QPalette palette = QGuiApplication::palette();
        const QColor colour =
            mode == QIcon::Disabled   ? palette.color(QPalette::Disabled, QPalette::ButtonText)
            : mode == QIcon::Selected ? palette.color(QPalette::Active, QPalette::HighlightedText)
                                      : palette.color(QPalette::Active, QPalette::ButtonText);
        painter->save();
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 32.0, rect.height() / 32.0);
        painter->setRenderHint(QPainter::Antialiasing);
        drawGlyphShape(*painter, m_index, colour);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new GlyphEngine(m_index); }
    QString key() const override { return u"zuvglyph"_s; }

private:
    int m_index;
};

} // namespace

PanelSplitter::PanelSplitter(QWidget *panel, bool panelOnLeft, QWidget *parent)
    : QWidget(parent), m_panel(panel), m_panelOnLeft(panelOnLeft) {
    setFixedWidth(3);
    setCursor(Qt::SplitHCursor);
}

void PanelSplitter::mousePressEvent(QMouseEvent *event) {
    m_pressX = event->globalPosition().x();
    m_pressWidth = m_panel->width();
}

void PanelSplitter::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int dx = int(event->globalPosition().x() - m_pressX);
    const int width = m_panelOnLeft ? m_pressWidth + dx : m_pressWidth - dx;
    m_panel->setFixedWidth(std::clamp(width, 40, 600));
}

QIcon drawGlyph(int index) {
    return QIcon(new GlyphEngine(index));
}

QIcon drawTrayIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QFont font;
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0, 255, 0));
    p.drawText(pixmap.rect(), Qt::AlignCenter, u"Z"_s);
    return QIcon(pixmap);
}

void LogoLabel::showEvent(QShowEvent *event) {
    if (pixmap().isNull())
        setPixmap(drawLogo());
    QLabel::showEvent(event);
}

QPixmap drawLogo() {
    QPixmap pixmap(320, 200);
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0, 255, 0));
    p.drawText(QRect(0, 40, 320, 70), Qt::AlignCenter, u"ZUV Player"_s);
    font.setPixelSize(16);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(0, 120, 320, 30), Qt::AlignCenter, u"Marlowen"_s);
    return pixmap;
}

} // namespace zuv
