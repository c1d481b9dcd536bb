#pragma once
// The per-user settings store: integer and string values by (section, key),
// kept in an INI file. The program's store lives in the user's configuration
// folder under "Halvik Engineering"/"Railvox"; tests open one on a path of
// their own. Values survive between runs; every write reaches the disk
// before it answers.
//
// A missing or unreadable file, or a value of the wrong kind, gives the
// caller's default; a failed write answers false. A file that exists but
// cannot be read or parsed is never rewritten, so none of its values is
// lost. Nothing here throws.
//
// Only a regular file (after following links) or nothing at all is read and
// written: a named pipe, a device node, a folder or a link to any of these
// is never opened, so nothing blocks and nothing but a settings file is
// replaced. Problem() says, in one sentence with the path and the reason,
// why the settings cannot be read or saved.
//
// Not thread-safe: like every window, the store belongs to the
// user-interface thread, and all reads and writes happen there.
#include <memory>
#include <string>

class QSettings;
class QVariant;

namespace railvox {

class SettingsStore {
public:
    static constexpr const char* Organisation = "Halvik Engineering";
    static constexpr const char* Application = "Railvox";

    // The current user's store.
    SettingsStore();
    // A store kept in the INI file at `filePath`.
    explicit SettingsStore(const std::string& filePath);
    ~SettingsStore();
    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;

    // The stored 32-bit integer, or `defaultValue` when absent or not an integer.
    int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) const;
    // Stores the integer, creating section and key as needed; true once it is on disk.
    bool WriteProfileInt(const std::string& section, const std::string& key, int value);
    // The stored text, or `defaultValue` when absent.
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const;
    bool WriteProfileString(const std::string& section, const std::string& key, const std::string& text);

    const std::string& FilePath() const { return filePath_; }

    // Empty while the settings can be read and saved; otherwise why not, for
    // the operator. Found when the store opens and at the first failed write.
    const std::string& Problem() const { return problem_; }

private:
    void Open();
    bool Writable();
    bool Write(const std::string& section, const std::string& key, const QVariant& value);

    std::string filePath_;
    std::unique_ptr<QSettings> file_; // none when the path is no file to read
    std::string problem_;
};

} // namespace railvox
