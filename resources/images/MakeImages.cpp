// Draws Railvox's button pictures and icons and writes them as PNG files:
//
//   railvox_make_images <folder>
//
// writes <folder>/bitmaps/{OK,CANCEL}{U,D,F}.png (63 by 39 pixels, the
// sixteen standard colours) and <folder>/icons/128.png, 128-16.png and
// 129-16.png. The committed pictures in resources/images were made with it;
// run the target `regenerate_images` after changing a drawing here.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cstdio>
#include <initializer_list>

namespace {

// The sixteen colours of the pictures.
const QColor kBlack(0, 0, 0), kMaroon(128, 0, 0), kGreen(0, 128, 0), kOlive(128, 128, 0);
const QColor kNavy(0, 0, 128), kPurple(128, 0, 128), kTeal(0, 128, 128), kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128), kRed(255, 0, 0), kLime(0, 255, 0), kYellow(255, 255, 0);
const QColor kBlue(0, 0, 255), kFuchsia(255, 0, 255), kAqua(0, 255, 255), kWhite(255, 255, 255);

QList<QRgb> SixteenColours()
{
    QList<QRgb> table;
    for (const QColor& c : {kBlack, kMaroon, kGreen, kOlive, kNavy, kPurple, kTeal, kSilver, kGrey, kRed, kLime,
                            kYellow, kBlue, kFuchsia, kAqua, kWhite})
        table << c.rgb();
    return table;
}

constexpr int kWidth = 63;
constexpr int kHeight = 39;

enum class Look { Up,
                  Down,
                  Focused };
enum class Kind { Ok,
                  Cancel };

void Line(QPainter& p, QColor c, int x0, int y0, int x1, int y1)
{
    p.setPen(c);
    p.drawLine(x0, y0, x1, y1);
}

// The raised or sunken frame of a button face.
void DrawFrame(QPainter& p, Look look)
{
    const int r = kWidth - 1;
    const int b = kHeight - 1;
    if (look == Look::Down) {
        Line(p, kBlack, 0, 0, r, 0);
        Line(p, kBlack, 0, 0, 0, b);
        Line(p, kGrey, 1, 1, r - 1, 1);
        Line(p, kGrey, 1, 1, 1, b - 1);
        Line(p, kWhite, 0, b, r, b);
        Line(p, kWhite, r, 0, r, b);
        return;
    }
    Line(p, kWhite, 0, 0, r - 1, 0);
    Line(p, kWhite, 0, 0, 0, b - 1);
    Line(p, kBlack, 0, b, r, b);
    Line(p, kBlack, r, 0, r, b);
    Line(p, kGrey, 1, b - 1, r - 1, b - 1);
    Line(p, kGrey, r - 1, 1, r - 1, b - 1);
}

void DrawTick(QPainter& p, int dx, int dy)
{
    // Three pixels thick, dark green edge under a light green stroke.
    for (int t = 0; t < 3; ++t) {
        Line(p, kGreen, 6 + dx, 19 + t + dy, 11 + dx, 24 + t + dy);
        Line(p, kGreen, 11 + dx, 24 + t + dy, 21 + dx, 12 + t + dy);
    }
    Line(p, kLime, 7 + dx, 19 + dy, 11 + dx, 23 + dy);
    Line(p, kLime, 11 + dx, 23 + dy, 20 + dx, 12 + dy);
}

void DrawCross(QPainter& p, int dx, int dy)
{
    for (int t = 0; t < 3; ++t) {
        Line(p, kMaroon, 4 + t + dx, 14 + dy, 12 + t + dx, 24 + dy);
        Line(p, kMaroon, 12 + t + dx, 14 + dy, 4 + t + dx, 24 + dy);
    }
    Line(p, kRed, 5 + dx, 14 + dy, 13 + dx, 24 + dy);
    Line(p, kRed, 13 + dx, 14 + dy, 5 + dx, 24 + dy);
}

void DrawWord(QPainter& p, const QString& word, int left, int pixelSize, int dx, int dy)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    p.setPen(kBlack);
    p.drawText(QRect(left + dx, 9 + dy, kWidth - left - 3, 18), Qt::AlignHCenter | Qt::AlignVCenter, word);
}

// The return-key mark under the letters of OK.
void DrawReturnMark(QPainter& p)
{
    Line(p, kBlack, 48, 29, 48, 32);
    Line(p, kBlack, 37, 32, 48, 32);
    p.setPen(kBlack);
    p.setBrush(kBlack);
    p.drawPolygon(QPolygon({QPoint(35, 32), QPoint(38, 29), QPoint(38, 35)}));
}

// The small upward arrow under the word Cancel.
void DrawUpArrow(QPainter& p)
{
    Line(p, kBlack, 40, 30, 40, 35);
    p.setPen(kBlack);
    p.setBrush(kBlack);
    p.drawPolygon(QPolygon({QPoint(40, 27), QPoint(37, 30), QPoint(43, 30)}));
}

QImage ToSixteenColours(const QImage& rgb)
{
    return rgb.convertToFormat(QImage::Format_Indexed8, SixteenColours(), Qt::ThresholdDither | Qt::AvoidDither);
}

QImage ButtonPicture(Kind kind, Look look)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kSilver);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    DrawFrame(p, look);
    const int d = look == Look::Down ? 1 : 0;
    if (kind == Kind::Ok) {
        DrawTick(p, d, d);
        DrawWord(p, QStringLiteral("OK"), 24, 15, d, d);
        if (look == Look::Focused)
            DrawReturnMark(p);
    } else {
        DrawCross(p, d, d);
        DrawWord(p, QStringLiteral("Cancel"), 17, 11, d, d);
        if (look == Look::Focused)
            DrawUpArrow(p);
    }
    p.end();
    return ToSixteenColours(image);
}

// A square wave of line thickness s through the half-periods `widths`,
// starting high at x0: the DCC signal, short halves for ones, long for zeros.
void DrawWave(QPainter& p, int s, int x0, int yHigh, int yLow, std::initializer_list<int> widths)
{
    int x = x0;
    bool high = true;
    for (int w : widths) {
        p.drawRect(x, high ? yHigh : yLow, w * s + s, s); // the level
        p.drawRect(x, yHigh, s, yLow - yHigh + s); // the edge before it
        x += w * s;
        high = !high;
    }
    p.drawRect(x, yHigh, s, yLow - yHigh + s);
}

// The application icon: the track signal over two rails on a dark blue
// tile; `size` is 32 or 16.
QImage AppIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const int s = size / 16;
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawRect(0, 0, size, size);
    p.setBrush(kSilver);
    p.drawRect(0, 11 * s, size, s);
    p.drawRect(0, 14 * s, size, s);
    p.setBrush(kGrey);
    for (int x = 1; x < 16; x += 3)
        p.drawRect(x * s, 12 * s, s, 2 * s); // sleepers
    p.setBrush(kYellow);
    DrawWave(p, s, 2 * s, 2 * s, 8 * s, {2, 2, 2, 2, 4});
    p.end();
    return image;
}

// The small icon: the signal alone on a teal tile.
QImage SmallIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(kTeal);
    p.drawRect(0, 0, 16, 16);
    p.setBrush(kWhite);
    DrawWave(p, 1, 2, 3, 11, {2, 2, 4, 4});
    p.end();
    return image;
}

bool Save(const QImage& image, const QString& path)
{
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "railvox_make_images: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: railvox_make_images <folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("bitmaps")) || !out.mkpath(QStringLiteral("icons"))) {
        std::fprintf(stderr, "railvox_make_images: cannot create folders in %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    const struct {
        Kind kind;
        const char* name;
    } kinds[] = {{Kind::Ok, "OK"}, {Kind::Cancel, "CANCEL"}};
    const struct {
        Look look;
        const char* suffix;
    } looks[] = {{Look::Up, "U"}, {Look::Down, "D"}, {Look::Focused, "F"}};
    for (auto k : kinds)
        for (auto l : looks)
            ok &= Save(ButtonPicture(k.kind, l.look),
                       out.filePath(QStringLiteral("bitmaps/%1%2.png").arg(k.name, l.suffix)));
    ok &= Save(AppIcon(32), out.filePath(QStringLiteral("icons/128.png")));
    ok &= Save(AppIcon(16), out.filePath(QStringLiteral("icons/128-16.png")));
    ok &= Save(SmallIcon(), out.filePath(QStringLiteral("icons/129-16.png")));
    return ok ? 0 : 1;
}
