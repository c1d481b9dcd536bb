// Writes the application icon in the hicolor theme's layout at the sizes
// desktops use, from its 16-pixel drawing: <folder>/NxN/apps/railvox.png
// for each size N given (a multiple of 16) and <folder>/scalable/apps/railvox.svg.
// The icon is drawn on a 16-pixel grid, so each size is the drawing with
// every pixel made N/16 pixels wide, and the scalable one is the grid's
// runs of equal pixels as rectangles.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

bool WriteScaled(const QImage& icon, int size, const QDir& folder)
{
    const QString sub = QStringLiteral("%1x%1/apps").arg(size);
    if (!folder.mkpath(sub))
        return false;
    return icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(folder.filePath(sub + QStringLiteral("/railvox.png")), "PNG");
}

bool WriteScalable(const QImage& icon, const QDir& folder)
{
    if (!folder.mkpath(QStringLiteral("scalable/apps")))
        return false;
    QString svg = QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\""
                      " shape-rendering=\"crispEdges\">\n")
                      .arg(icon.width())
                      .arg(icon.height());
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width();) {
            const QRgb pixel = icon.pixel(x, y);
            int end = x + 1;
            while (end < icon.width() && icon.pixel(end, y) == pixel)
                ++end;
            if (qAlpha(pixel) != 0)
                svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" fill=\"#%4\" fill-opacity=\"%5\"/>\n")
                           .arg(x)
                           .arg(y)
                           .arg(end - x)
                           .arg(pixel & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                           .arg(qAlpha(pixel) / 255.0, 0, 'g', 3);
            x = end;
        }
    }
    svg += QStringLiteral("</svg>\n");
    QFile out(folder.filePath(QStringLiteral("scalable/apps/railvox.svg")));
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(svg.toUtf8()) >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: railvox_icon_sizes ICON16.png FOLDER SIZE...\n");
        return 2;
    }
    const QImage icon = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull()) {
        std::fprintf(stderr, "railvox_icon_sizes: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    bool ok = WriteScalable(icon, folder);
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size % icon.width() != 0) {
            std::fprintf(stderr, "railvox_icon_sizes: %s is no multiple of %d\n", argv[i], icon.width());
            return 2;
        }
        ok &= WriteScaled(icon, size, folder);
    }
    if (!ok)
        std::fprintf(stderr, "railvox_icon_sizes: cannot write into %s\n", argv[2]);
    return ok ? 0 : 1;
}
