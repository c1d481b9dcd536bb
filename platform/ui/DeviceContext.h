#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>
#include <span>
#include <vector>

#include "platform/ui/PixelRect.h"
#include "platform/ui/Region.h"

namespace railvox {

// A one-pixel pen, or none.
struct Pen {
    enum class Style { Solid,
                       Null };
    Style style = Style::Solid;
    QColor colour = Qt::black;

    static Pen Solid(QColor c) { return Pen{Style::Solid, c}; }
    static Pen Null() { return Pen{Style::Null, Qt::black}; }
    bool IsNull() const { return style == Style::Null; }
    friend bool operator==(const Pen&, const Pen&) = default;
};

// A solid brush, or the null (hollow) brush.
struct Brush {
    enum class Style { Solid,
                       Null };
    Style style = Style::Solid;
    QColor colour = Qt::white;

    static Brush Solid(QColor c) { return Brush{Style::Solid, c}; }
    static Brush Null() { return Brush{Style::Null, Qt::white}; }
    bool IsNull() const { return style == Style::Null; }
    friend bool operator==(const Brush&, const Brush&) = default;
};

enum class BkMode { Opaque,
                    Transparent };

// How DrawState renders its text: as is, or embossed like a disabled caption.
enum class DrawStateStyle { Normal,
                            Disabled };

// Drawing on an image with the rules of the classic Windows device context,
// so that drawing code written to pixel coordinates lands on those pixels.
// The owner-drawn buttons paint through one of these; tests read the pixels
// back from the image.
//
// Pixel rules:
// - Rectangles are (left, top, right, bottom): right and bottom lie outside.
// - SetPixelV and GetPixel touch exactly (x, y). GetPixel answers an invalid
//   colour for a pixel outside the image or the clip region.
// - LineTo draws from the current position up to, but not including, its end
//   point, and then moves the current position there. Steps follow the
//   Bresenham walk from the start point.
// - Ellipse (l, t, r, b) covers the pixels of the elliptic region of the same
//   box (see Region.h). Its outline is the one-pixel border of that set (the
//   pixels with a neighbour outside it, above, below, left or right), drawn
//   with the pen; the rest is filled with the brush. With the null pen the
//   brush fills the whole set; with the null brush only the outline is drawn.
// - Arc (l, t, r, b, start, end) draws the part of that same outline whose
//   pixel centres lie on the counter-clockwise sweep (as seen on the screen)
//   from the radial through the start point to the radial through the end
//   point, both radials included. Equal radials draw the whole outline.
// - Polygon fills the pixels of the polygonal region of its points (even-odd
//   rule) with the brush and then draws every edge, closing the figure, with
//   the pen as LineTo would; every vertex is therefore drawn.
// - Text: TextOut puts the top-left of the text cell at (x, y); in opaque
//   background mode it first fills that cell with the background colour.
//   GetTextExtentPoint32 is the advance width and the line height of the
//   current font. DrawState with Disabled draws the text embossed: once in
//   the highlight colour one pixel right and down, then in the shadow colour
//   at (x, y); it treats '&' as the mnemonic prefix.
// - BitBlt copies a picture's pixels unchanged (alpha is dropped).
// - The clip region, when one is selected, limits every operation.
// - Defaults: black pen, white brush, black text on a white opaque
//   background, no clip region, current position (0, 0).
//
// It does not scale, transform or anti-alias anything but the glyphs of the
// font, and it offers only what the controls draw with.
class DeviceContext {
public:
    // `target` must outlive the context.
    DeviceContext(QImage& target, QFont font);

    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Saves the whole state (objects, colours, modes, clip, position) and
    // answers the new depth, 1 for the first save.
    int SaveDC();
    // -1 restores the latest save; a positive depth restores the state saved
    // by the SaveDC that answered it and drops the later ones. Answers false
    // when there is no such save.
    bool RestoreDC(int savedDC = -1);

    // Each answers the object it replaces.
    Pen SelectObject(const Pen& pen);
    Brush SelectObject(const Brush& brush);
    QFont SelectObject(const QFont& font);
    const Pen& CurrentPen() const { return state_.pen; }
    const Brush& CurrentBrush() const { return state_.brush; }
    const QFont& CurrentFont() const { return state_.font; }

    bool SetPixelV(int x, int y, QColor colour);
    QColor GetPixel(int x, int y) const;

    void FillSolidRect(const PixelRect& r, QColor colour);
    void FillRect(const PixelRect& r, const Brush& brush);
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const PixelRect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }
    void Polygon(std::span<const QPoint> points);
    void Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
    void Arc(const PixelRect& box, QPoint start, QPoint end)
    {
        Arc(box.left, box.top, box.right, box.bottom, start.x(), start.y(), end.x(), end.y());
    }
    // Answers the previous position.
    QPoint MoveTo(int x, int y);
    QPoint MoveTo(QPoint p) { return MoveTo(p.x(), p.y()); }
    void LineTo(int x, int y);
    void LineTo(QPoint p) { LineTo(p.x(), p.y()); }
    QPoint CurrentPosition() const { return state_.position; }

    // Selects a copy of the region as the clip region; nullptr removes it.
    void SelectClipRgn(const Region* region);
    bool HasClipRegion() const { return state_.clip.has_value(); }

    QSize GetTextExtentPoint32(const QString& text) const;
    QColor SetTextColor(QColor colour);
    QColor GetTextColor() const { return state_.textColour; }
    QColor SetBkColor(QColor colour);
    BkMode SetBkMode(BkMode mode);
    BkMode GetBkMode() const { return state_.bkMode; }
    void TextOut(int x, int y, const QString& text);
    void DrawState(const QString& text, int x, int y, int w, int h, DrawStateStyle style);

    // Copies `picture` pixel for pixel with its top-left at (x, y).
    void BitBlt(int x, int y, const QImage& picture);

    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }

private:
    struct State {
        Pen pen;
        Brush brush;
        QFont font;
        QColor textColour = Qt::black;
        QColor bkColour = Qt::white;
        BkMode bkMode = BkMode::Opaque;
        std::optional<Region> clip;
        QPoint position;
    };

    bool Visible(int x, int y) const;
    void Plot(int x, int y, QColor colour);
    void FillSpan(int y, int x0, int x1, QColor colour);
    void Line(QPoint from, QPoint to, QColor colour);
    void DrawTextAt(int x, int y, const QString& text, QColor colour, bool prefix);

    QImage& image_;
    State state_;
    std::vector<State> saved_;
};

} // namespace railvox
