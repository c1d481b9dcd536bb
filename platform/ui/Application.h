#pragma once
// The one application object: it names the settings root (vendor and
// application) and holds the reference to the main window, which the
// main-window placement keeper looks up. Construct it once, after the
// QApplication; `Application::Current()` answers it while it lives.
#include <QPointer>
#include <QString>
#include <QWidget>

namespace railvox {

class Application {
public:
    explicit Application(QString applicationName = QStringLiteral("Railvox"));
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The object that lives now; null before or after.
    static Application* Current();

    // The program's start: what the derived application does when it runs.
    // Answers whether the application goes on running afterwards.
    virtual bool InitInstance() { return false; }

    // Sets the settings root: every setting lives below vendor/application.
    void SetRegistryKey(const QString& vendor);
    QString RegistryKey() const { return vendor_; }
    QString ApplicationName() const { return name_; }

    void SetMainWnd(QWidget* window) { mainWindow_ = window; }
    QWidget* GetMainWnd() const { return mainWindow_.data(); }

private:
    QString name_;
    QString vendor_;
    QPointer<QWidget> mainWindow_;
};

} // namespace railvox
