// Templates as data: parsing, the errors it names, template 135 from the
// resources, and dialog units to pixels.
#include "platform/ui/DialogUnits.h"
#include "resources/ResourceError.h"
#include "resources/templates/DialogTemplate.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace railvox {
namespace {

TEST(DialogUnits, ConvertLikeTheEightPointDialogFont)
{
    struct Case {
        DialogUnitRect units;
        QRect pixels;
    } cases[] = {
        {{0, 0, 50, 14}, QRect(0, 0, 75, 23)}, // a standard button
        {{15, 65, 15, 14}, QRect(23, 106, 23, 23)}, // a function key: halves round up
        {{0, 0, 124, 131}, QRect(0, 0, 186, 213)}, // the debug window
        {{70, 20, 40, 8}, QRect(105, 33, 60, 13)}, // one text line
        {{-5, -3, 1, 1}, QRect(-8, -5, 2, 2)}, // halves round away from zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialogUnitsToPixels(c.units), c.pixels) << c.units.x << "," << c.units.y;
}

TEST(DialogUnits, MulDivRoundsHalvesAwayFromZeroAndRefusesZero)
{
    EXPECT_EQ(MulDiv(15, 6, 4), 23);
    EXPECT_EQ(MulDiv(-15, 6, 4), -23);
    EXPECT_EQ(MulDiv(14, 13, 8), 23);
    EXPECT_EQ(MulDiv(7, 1, -2), -4);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(MulDiv(2000000000, 3, 2), -1); // does not fit
}

TEST(DialogTemplate, ParsesWindowAndControls)
{
    const QByteArray json = R"({
        "id": 7, "caption": "Sample", "font": {"face": "MS Sans Serif", "points": 8},
        "rect": [1, 2, 100, 50], "style": ["popup", "caption", "sysmenu", "visible"],
        "controls": [
          {"id": 1, "kind": "defpushbutton", "text": "OK", "rect": [10, 30, 50, 14], "style": ["tabstop", "hidden"]},
          {"id": 1018, "kind": "autoradiobutton", "text": "Comm 1", "rect": [20, 15, 41, 10], "style": ["group"]},
          {"id": -1, "kind": "ltext", "text": "Label", "rect": [0, 0, 28, 8]}
        ]})";
    QString error;
    const auto t = ParseDialogTemplate(json, &error);
    ASSERT_TRUE(t) << error.toStdString();
    EXPECT_EQ(t->id, 7);
    EXPECT_EQ(t->caption, "Sample");
    EXPECT_EQ(t->rect, (DialogUnitRect{1, 2, 100, 50}));
    EXPECT_TRUE(t->flags.systemMenu);
    EXPECT_FALSE(t->flags.minimizeBox);
    ASSERT_EQ(t->controls.size(), 3u);
    EXPECT_EQ(t->controls[0].kind, ControlKind::DefPushButton);
    EXPECT_TRUE(t->controls[0].flags.hidden);
    EXPECT_TRUE(t->controls[1].flags.group);
    EXPECT_EQ(t->controls[2].id, -1);
    EXPECT_EQ(t->controls[2].text, "Label");
}

TEST(DialogTemplate, NamesWhatIsWrong)
{
    struct Case {
        const char* json;
        const char* mentions;
    } cases[] = {
        {"{", "not JSON"},
        {"[]", "must be a JSON object"},
        {R"({"id": 1, "rect": [0, 0, 10]})", "rect"},
        {R"({"id": 1.5, "rect": [0, 0, 1, 1]})", "\"id\""},
        {R"({"id": 1, "rect": [0, 0, 1, 1], "style": ["wobbly"]})", "unknown style \"wobbly\""},
        {R"({"id": 1, "rect": [0, 0, 1, 1], "controls": [{"id": 3, "kind": "knob", "rect": [0, 0, 1, 1]}]})",
         "control 1: unknown kind \"knob\""},
        {R"({"id": 1, "rect": [0, 0, 1, 1], "controls": [{"id": 3, "kind": "ltext", "rect": [0, 0, -1, 1]}]})",
         "negative size"},
        {R"({"id": 1, "rect": [0, 0, 1, 1], "controls": [{"id": 3, "kind": "ltext", "rect": [0, 0, 1, 1]},
             {"id": 3, "kind": "ltext", "rect": [0, 0, 1, 1]}]})",
         "control 2: id 3 is used twice"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(ParseDialogTemplate(QByteArray(c.json), &error)) << c.json;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.mentions))) << c.json << " -> " << error.toStdString();
    }
}

TEST(DialogTemplate, DebugWindowTemplateComesFromTheResources)
{
    const DialogTemplate t = LoadDialogTemplate(135);
    EXPECT_EQ(t.caption, "Debug Window");
    EXPECT_EQ(t.rect, (DialogUnitRect{0, 0, 124, 131}));
    EXPECT_FALSE(t.flags.systemMenu); // no close box
    EXPECT_TRUE(t.flags.visible);
    ASSERT_EQ(t.controls.size(), 18u);
    EXPECT_EQ(t.controls[0].kind, ControlKind::DefPushButton);
    EXPECT_EQ(t.controls.back().id, 1031);
    EXPECT_EQ(t.controls.back().rect, (DialogUnitRect{70, 100, 40, 8}));
}

TEST(DialogTemplate, EveryTemplateInTheResourcesLoads)
{
    const QStringList files = QDir(QStringLiteral(":/templates")).entryList({QStringLiteral("*.json")});
    EXPECT_TRUE(files.contains(QStringLiteral("135.json")));
    for (const QString& file : files) {
        bool numbered = false;
        const int id = QFileInfo(file).baseName().toInt(&numbered);
        ASSERT_TRUE(numbered) << file.toStdString();
        EXPECT_NO_THROW(LoadDialogTemplate(id)) << file.toStdString();
    }
}

TEST(DialogTemplate, MissingTemplateIsAResourceError)
{
    EXPECT_THROW(LoadDialogTemplate(9999), ResourceError);
}

} // namespace
} // namespace railvox
