// The hyperlink static: its look, what a click opens, the beep of a failed
// open, the hand cursor and self-deletion.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <memory>

#include "controls/CStaticLink.h"
#include "platform/ui/ControlId.h"
#include "tests/controls/DesktopRecorder.h"
#include "tests/platform/ui/GuiTestApp.h"

namespace railvox {
namespace {

const QString kReadme = QStringLiteral("file:///usr/share/doc/railvox/README.md");

class StaticLinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::GuiTestApp(); }

    QLabel* AddStatic(const QString& text, std::uint32_t kind = style::kStaticLeft)
    {
        auto* label = new QLabel(text, &window);
        label->setGeometry(10, 10 + 20 * count++, 150, 14);
        SetStyle(label, kind | style::kVisible);
        return label;
    }

    static void Enter(QWidget* w)
    {
        QEnterEvent enter(QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(w, &enter);
    }

    static QColor TextColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

    QWidget window;
    int count = 0;
    test::DesktopRecorder desktop;
};

TEST_F(StaticLinkTest, TextIsUnderlinedBlueAndTurnsPurpleOnceOpened)
{
    QLabel* label = AddStatic(kReadme);
    CStaticLink link(QString(), false, desktop.Actions());
    ASSERT_TRUE(link.Attach(label));
    EXPECT_TRUE(label->font().underline());
    EXPECT_EQ(TextColour(label), QColor(0, 0, 255));

    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], QUrl(kReadme)) << "opens the text it shows";
    EXPECT_EQ(link.Colour(), QColor(128, 0, 128));
    EXPECT_EQ(TextColour(label), QColor(128, 0, 128));
    EXPECT_EQ(desktop.beeps, 0);
}

TEST_F(StaticLinkTest, FailedOpenBeepsAndStaysBlue)
{
    desktop.opens = false;
    QLabel* label = AddStatic(kReadme);
    CStaticLink link(QString(), false, desktop.Actions());
    ASSERT_TRUE(link.Attach(label));
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.beeps, 1);
    EXPECT_EQ(TextColour(label), QColor(0, 0, 255));
}

TEST_F(StaticLinkTest, TargetTakenFromTheTextAtTheFirstClickStays)
{
    QLabel* label = AddStatic(kReadme);
    CStaticLink link(QString(), false, desktop.Actions());
    ASSERT_TRUE(link.Attach(label));
    QTest::mouseClick(label, Qt::LeftButton);
    label->setText(QStringLiteral("https://example.invalid/"));
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(desktop.opened.size(), 2u);
    EXPECT_EQ(desktop.opened[1], QUrl(kReadme));
    EXPECT_EQ(link.Target(), kReadme);
}

TEST_F(StaticLinkTest, NothingToOpenDoesNothing)
{
    QLabel* label = AddStatic(QString());
    CStaticLink link(QString(), false, desktop.Actions());
    ASSERT_TRUE(link.Attach(label));
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_EQ(desktop.beeps, 0);
    EXPECT_EQ(link.OpenTarget(), CStaticLink::OpenResult::NothingToOpen);
}

TEST_F(StaticLinkTest, IconLinkOpensItsTargetButKeepsItsLook)
{
    QLabel* icon = AddStatic(QString(), style::kStaticIcon);
    const QFont font = icon->font();
    const QColor before = TextColour(icon);
    CStaticLink link(kReadme, false, desktop.Actions());
    ASSERT_TRUE(link.Attach(icon));
    Enter(icon);
    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(icon->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(icon->font(), font);
    EXPECT_EQ(TextColour(icon), before);
}

TEST_F(StaticLinkTest, PointingHandIsLookedUpOnceForAllLinks)
{
    QLabel* first = AddStatic(kReadme);
    QLabel* second = AddStatic(kReadme);
    CStaticLink a(QString(), false, desktop.Actions());
    CStaticLink b(QString(), false, desktop.Actions());
    ASSERT_TRUE(a.Attach(first) && b.Attach(second));
    Enter(first);
    EXPECT_TRUE(CStaticLink::LinkCursorTried());
    Enter(second);
    EXPECT_EQ(first->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(second->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(StaticLinkTest, SelfDeletingLinkGoesWithItsWindow)
{
    struct Tracked : CStaticLink {
        Tracked(bool& gone, test::DesktopRecorder& d) : CStaticLink(QString(), true, d.Actions()), gone(gone) {}
        ~Tracked() override { gone = true; }
        bool& gone;
    };
    bool gone = false;
    QLabel* label = AddStatic(kReadme);
    (new Tracked(gone, desktop))->Attach(label);
    delete label;
    EXPECT_TRUE(gone);

    // Without self-deletion the object outlives its window unharmed.
    QLabel* other = AddStatic(kReadme);
    auto kept = std::make_unique<CStaticLink>(QString(), false, desktop.Actions());
    kept->Attach(other);
    delete other;
    EXPECT_EQ(kept->Target(), QString());
}

TEST_F(StaticLinkTest, CarriesItsRunTimeClassName)
{
    CStaticLink link;
    EXPECT_STREQ(link.GetRuntimeClass()->className, "CStaticLink");
    EXPECT_TRUE(link.IsKindOf(&CObject::classCObject));
}

} // namespace
} // namespace railvox
