#include "platform/ui/Application.h"

#include <QCoreApplication>

namespace railvox {

namespace {
Application* current = nullptr;
}

Application::Application(QString applicationName) : name_(std::move(applicationName))
{
    current = this;
    QCoreApplication::setApplicationName(name_);
}

Application::~Application()
{
    if (current == this)
        current = nullptr;
}

Application* Application::Current()
{
    return current;
}

void Application::SetRegistryKey(const QString& vendor)
{
    vendor_ = vendor;
    QCoreApplication::setOrganizationName(vendor);
    QCoreApplication::setApplicationName(name_);
}

} // namespace railvox
