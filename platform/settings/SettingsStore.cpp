#include "platform/settings/SettingsStore.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <limits>

namespace railvox {

namespace {

QString KeyPath(const std::string& section, const std::string& key) {
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

// An INI value read in a new process is text; written in this process it
// may still be the integer itself. Anything that is not a whole 32-bit
// number is rejected.
bool ToInt(const QVariant& value, int& out) {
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
bool ToText(const QVariant& value, std::string& out) {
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

} // namespace

SettingsStore::SettingsStore()
    : file_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, Organisation, Application)) {
    filePath_ = file_->fileName().toStdString();
}

SettingsStore::SettingsStore(const std::string& filePath)
    : filePath_(filePath), file_(std::make_unique<QSettings>(QString::fromStdString(filePath), QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

int SettingsStore::GetProfileInt(const std::string& section, const std::string& key, int defaultValue) const {
    const QVariant value = file_->value(KeyPath(section, key));
    int result = defaultValue;
    if (!value.isValid() || !ToInt(value, result)) {
        return defaultValue;
    }
    return result;
}

std::string SettingsStore::GetProfileString(const std::string& section, const std::string& key,
                                            const std::string& defaultValue) const {
    const QVariant value = file_->value(KeyPath(section, key));
    std::string result;
    if (!value.isValid() || !ToText(value, result)) {
        return defaultValue;
    }
    return result;
}

bool SettingsStore::WriteProfileInt(const std::string& section, const std::string& key, int value) {
    return Write(section, key, QVariant(value));
}

bool SettingsStore::WriteProfileString(const std::string& section, const std::string& key,
                                       const std::string& text) {
    return Write(section, key, QVariant(QString::fromStdString(text)));
}

// QSettings reads the file on first use and keeps the first error it met. A
// write rewrites the whole file from what could be parsed, so once reading
// failed the store writes nothing more.
bool SettingsStore::Writable() {
    file_->allKeys();
    return file_->status() == QSettings::NoError;
}

bool SettingsStore::Write(const std::string& section, const std::string& key, const QVariant& value) {
    if (!Writable()) {
        return false;
    }
    file_->setValue(KeyPath(section, key), value);
    file_->sync();
    return file_->status() == QSettings::NoError;
}

} // namespace railvox
