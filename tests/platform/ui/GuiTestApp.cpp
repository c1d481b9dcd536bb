#include "tests/platform/ui/GuiTestApp.h"

#include <gtest/gtest.h>

#include <memory>

namespace railvox::test {

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    QApplication& App()
    {
        if (!app)
            app = std::make_unique<QApplication>(argc, argv);
        return *app;
    }
    void TearDown() override { app.reset(); }

private:
    int argc = 1;
    char name[13] = "railvox-test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
};

GuiEnvironment* const environment =
    static_cast<GuiEnvironment*>(::testing::AddGlobalTestEnvironment(new GuiEnvironment));

} // namespace

QApplication& GuiTestApp()
{
    return environment->App();
}

QFont CrispFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace railvox::test
