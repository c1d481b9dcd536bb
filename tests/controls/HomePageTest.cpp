// The About box's address: the README installed with the program when the
// program runs from an installation, the template's address otherwise.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "resources/HomePage.h"

namespace railvox {
namespace {

const QString kTemplateAddress = QStringLiteral("file:///work/checkout/README.md");

TEST(HomePage, InstalledProgramOpensTheReadmeInstalledWithIt)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QDir root(prefix.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("bin")) && root.mkpath(QStringLiteral("share/doc/railvox")));
    QFile readme(root.filePath(QStringLiteral("share/doc/railvox/README.md")));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.close();

    EXPECT_EQ(HomePageAddress(root.filePath(QStringLiteral("bin")), kTemplateAddress),
              QStringLiteral("file://") + root.filePath(QStringLiteral("share/doc/railvox/README.md")));
}

TEST(HomePage, ProgramOutsideAnInstallationOpensTheTemplatesAddress)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QDir root(prefix.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("bin")));
    EXPECT_EQ(HomePageAddress(root.filePath(QStringLiteral("bin")), kTemplateAddress), kTemplateAddress)
        << "no README beside the program";

    ASSERT_TRUE(root.mkpath(QStringLiteral("share/doc/railvox/README.md")));
    EXPECT_EQ(HomePageAddress(root.filePath(QStringLiteral("bin")), kTemplateAddress), kTemplateAddress)
        << "a folder of that name is no README";
}

} // namespace
} // namespace railvox
