// The program's dialog templates laid out in the dialog font: every text fits
// its control, no control runs into a group box's frame or title, and no text
// runs into another control.
#include "platform/ui/Dialog.h"
#include "platform/ui/GroupFrame.h"
#include "tests/platform/ui/GuiTestApp.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace railvox {
namespace {

std::string Name(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return "\"" + label->text().toStdString() + "\"";
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return "\"" + button->text().toStdString() + "\"";
    if (auto* box = qobject_cast<const QGroupBox*>(w))
        return "group \"" + box->title().toStdString() + "\"";
    return w->metaObject()->className();
}

std::string At(const QRect& r)
{
    return " at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// What does not fit, one line each.
std::vector<std::string> LayoutFaults(const Dialog& dialog)
{
    std::vector<std::string> faults;
    std::vector<const QWidget*> shown;
    for (const QWidget* w : dialog.Controls())
        if (!w->isHidden())
            shown.push_back(w);
    const QRect client = dialog.ClientArea()->rect();
    for (const QWidget* w : shown) {
        const QRect r = w->geometry();
        const QFontMetrics fm = w->fontMetrics();
        if (!client.contains(r))
            faults.push_back(Name(w) + " leaves the dialog" + At(r));
        if (auto* label = qobject_cast<const QLabel*>(w); label != nullptr && label->pixmap().isNull()) {
            const QRect needed =
                fm.boundingRect(QRect(0, 0, r.width(), 10000), Qt::TextWordWrap | int(label->alignment()), label->text());
            if ((!label->wordWrap() && fm.horizontalAdvance(label->text()) > r.width()) || needed.height() > r.height())
                faults.push_back(Name(w) + " does not fit" + At(r) + ", needs " + std::to_string(needed.width()) +
                                 "x" + std::to_string(needed.height()));
            for (const QWidget* other : shown)
                if (other != w && qobject_cast<const QGroupBox*>(other) == nullptr && r.intersects(other->geometry()))
                    faults.push_back(Name(w) + " runs into " + Name(other));
        }
        if (auto* radio = qobject_cast<const QRadioButton*>(w)) {
            // The text is painted in the room the style leaves beside the indicator.
            QStyleOptionButton option;
            option.initFrom(radio);
            option.text = radio->text();
            const QRect room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
            if (fm.horizontalAdvance(radio->text()) > room.width() || room.right() >= r.width())
                faults.push_back(Name(w) + " does not fit" + At(r) + ", has " + std::to_string(room.width()));
        }
        if (auto* button = qobject_cast<const QPushButton*>(w);
            button != nullptr && fm.horizontalAdvance(button->text()) + 4 > r.width())
            faults.push_back(Name(w) + " does not fit" + At(r));
        if (auto* box = dynamic_cast<const GroupFrame*>(w)) {
            const QRect f = box->FrameRect().translated(r.topLeft());
            const QRect title = box->TitleRect().translated(r.topLeft());
            const QRect lines[] = {{f.left(), f.top(), f.width(), 2}, {f.left(), f.bottom() - 1, f.width(), 2}, {f.left(), f.top(), 2, f.height()}, {f.right() - 1, f.top(), 2, f.height()}};
            if (title.right() > f.right() - 2)
                faults.push_back(Name(w) + ": its title is wider than the box");
            for (const QWidget* other : shown) {
                if (other == w || qobject_cast<const QGroupBox*>(other) != nullptr)
                    continue;
                for (const QRect& line : lines)
                    if (other->geometry().intersects(line)) {
                        faults.push_back(Name(other) + At(other->geometry()) + " crosses the frame of " + Name(w));
                        break;
                    }
                if (other->geometry().intersects(title))
                    faults.push_back(Name(other) + " covers the title of " + Name(w));
            }
        }
    }
    return faults;
}

// The frame's top line runs through the middle of the title, which stands
// in a gap of it; the lines lie where FrameRect says.
TEST(GroupFrame, TheTopLineRunsThroughTheTitlesMiddle)
{
    test::GuiTestApp();
    QWidget parent;
    parent.setFont(QFont(QStringLiteral("DejaVu Sans Condensed"), 8));
    GroupFrame box(QStringLiteral("Interface"), &parent);
    box.setGeometry(0, 0, 200, 60);
    const QImage image = box.grab().toImage();
    const QColor dark = box.palette().color(QPalette::Dark);
    const int middle = box.fontMetrics().height() / 2;
    EXPECT_EQ(box.FrameRect().top(), middle);
    EXPECT_EQ(image.pixelColor(1, middle).rgb(), dark.rgb()); // the left end of the top line
    EXPECT_EQ(image.pixelColor(150, middle).rgb(), dark.rgb()); // right of the title
    EXPECT_NE(image.pixelColor(box.TitleRect().left() + 1, middle).rgb(), dark.rgb()) << "the title's gap";
    EXPECT_EQ(image.pixelColor(0, 40).rgb(), dark.rgb()); // the left line
    EXPECT_EQ(image.pixelColor(0, middle - 2).rgb(), box.palette().color(QPalette::Window).rgb()) << "nothing above";
}

class TemplateLayout : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { test::GuiTestApp(); }
};

TEST_P(TemplateLayout, EveryTextFitsAndNothingCrossesAFrame)
{
    Dialog dialog(GetParam());
    ASSERT_TRUE(dialog.Create());
    if (GetParam() == 135) { // the debug window hides its buttons
        dialog.ShowDlgItem(IDOK, false);
        dialog.ShowDlgItem(IDCANCEL, false);
    }
    const std::vector<std::string> faults = LayoutFaults(dialog);
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
    dialog.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(ProgramDialogs, TemplateLayout, ::testing::Values(100, 102, 134, 135));

} // namespace
} // namespace railvox
