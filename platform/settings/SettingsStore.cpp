#include "platform/settings/SettingsStore.h"

#include "platform/settings/SettingsFileCheck.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <limits>

namespace railvox {

namespace {

QString KeyPath(const std::string& section, const std::string& key)
{
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

// An INI value read in a new process is text; written in this process it
// may still be the integer itself. Anything that is not a whole 32-bit
// number is rejected.
bool ToInt(const QVariant& value, int& out)
{
    if (value.typeId() == QMetaType::Int) {
        out = value.toInt();
        return true;
    }
    if (value.typeId() != QMetaType::QString) {
        return false;
    }
    bool ok = false;
    const qlonglong wide = value.toString().trimmed().toLongLong(&ok, 10);
    if (!ok || wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
        return false;
    }
    out = static_cast<int>(wide);
    return true;
}

// Text as the user wrote it. An unquoted comma in a hand-edited file makes
// the INI reader split the value into a list; join it back.
bool ToText(const QVariant& value, std::string& out)
{
    if (value.typeId() == QMetaType::QStringList) {
        out = value.toStringList().join(QLatin1Char(',')).toStdString();
        return true;
    }
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::Int) {
        return false;
    }
    out = value.toString().toStdString();
    return true;
}

// The file QSettings keeps a user's INI settings in on this platform.
std::string UserSettingsPath()
{
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
            QLatin1String(SettingsStore::Organisation) + QLatin1Char('/') + QLatin1String(SettingsStore::Application) +
            QLatin1String(".ini"))
        .toStdString();
}

} // namespace

SettingsStore::SettingsStore() : filePath_(UserSettingsPath())
{
    Open();
}

SettingsStore::SettingsStore(const std::string& filePath) : filePath_(filePath)
{
    Open();
}

// QSettings reads the file as soon as it is made, so the path is looked at
// first: only a regular file or nothing at all is handed to it.
void SettingsStore::Open()
{
    const auto unread = [this](const std::string& why) {
        problem_ = "Railvox cannot read its settings from " + filePath_ + ": " + why +
                   ". It starts with its defaults and saves nothing; the file is left as it is.";
    };
    if (const std::string why = SettingsReadProblem(filePath_); !why.empty()) {
        unread(why);
        return;
    }
    file_ = std::make_unique<QSettings>(QString::fromStdString(filePath_), QSettings::IniFormat);
    if (!Writable()) {
        unread(file_->status() == QSettings::FormatError ? "it is not a settings file (a line could not be read)"
                                                         : "it could not be read");
        return;
    }
    if (const std::string why = SettingsSaveProblem(filePath_); !why.empty()) {
        problem_ = "Railvox cannot save its settings to " + filePath_ + ": " + why +
                   ". Nothing changed in this run is kept; the file is left as it is.";
    }
}

SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

int SettingsStore::GetProfileInt(const std::string& section, const std::string& key, int defaultValue) const
{
    const QVariant value = file_ ? file_->value(KeyPath(section, key)) : QVariant();
    int result = defaultValue;
    if (!value.isValid() || !ToInt(value, result)) {
        return defaultValue;
    }
    return result;
}

std::string SettingsStore::GetProfileString(const std::string& section, const std::string& key,
                                            const std::string& defaultValue) const
{
    const QVariant value = file_ ? file_->value(KeyPath(section, key)) : QVariant();
    std::string result;
    if (!value.isValid() || !ToText(value, result)) {
        return defaultValue;
    }
    return result;
}

bool SettingsStore::WriteProfileInt(const std::string& section, const std::string& key, int value)
{
    return Write(section, key, QVariant(value));
}

bool SettingsStore::WriteProfileString(const std::string& section, const std::string& key,
                                       const std::string& text)
{
    return Write(section, key, QVariant(QString::fromStdString(text)));
}

// QSettings reads the file on first use and keeps the first error it met. A
// write rewrites the whole file from what could be parsed, so once reading
// failed the store writes nothing more.
bool SettingsStore::Writable()
{
    if (!file_) {
        return false;
    }
    file_->allKeys();
    return file_->status() == QSettings::NoError;
}

bool SettingsStore::Write(const std::string& section, const std::string& key, const QVariant& value)
{
    if (!Writable()) {
        return false;
    }
    file_->setValue(KeyPath(section, key), value);
    file_->sync();
    if (file_->status() == QSettings::NoError) {
        return true;
    }
    if (problem_.empty()) {
        problem_ = "Railvox could not save its settings to " + filePath_ +
                   ": the write was refused. Nothing changed in this run is kept.";
    }
    return false;
}

} // namespace railvox
