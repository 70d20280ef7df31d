// icon SIZE OUT.png: Quillbrook's icon (packaging/quillbrook.svg) drawn at SIZE pixels, for the
// hicolor sizes that desktops without an SVG loader use.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const int size = QString::fromLocal8Bit(argv[1]).toInt();
    if (size <= 0)
        return 2;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2a6f97));
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);

    QPainterPath tooth;
    tooth.moveTo(72, 64);
    tooth.cubicTo(96, 48, 112, 60, 128, 66);
    tooth.cubicTo(144, 60, 160, 48, 184, 64);
    tooth.cubicTo(204, 80, 200, 120, 188, 140);
    tooth.cubicTo(180, 156, 176, 196, 164, 204);
    tooth.cubicTo(150, 212, 146, 168, 128, 164);
    tooth.cubicTo(110, 168, 106, 212, 92, 204);
    tooth.cubicTo(80, 196, 76, 156, 68, 140);
    tooth.cubicTo(56, 120, 52, 80, 72, 64);
    tooth.closeSubpath();
    p.setPen(QPen(QColor(0x0d3b54), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(tooth);

    const QColor lens(0xf4b942);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(lens, 12));
    p.drawEllipse(QPointF(176, 176), 36, 36);
    p.setPen(QPen(lens, 14, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(202, 202), QPointF(232, 232));
    p.end();
    return image.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
