// The manual pages (packaging/man) against the programs' own --help: every
// command, sub-form and option the help lists is in the manual, under its
// command, and the manual names no option the help does not. Also --version,
// and the version the package's hand-written files carry.
//
// When a test here fails after an option was added or removed, edit the
// manual page named in the message: the command's ".SS" section under
// ".SH COMMANDS" (or ".SH OPTIONS" for the program's own options).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RunSignalTool.h"

namespace railvox::testing {
namespace {

using Names = std::set<std::string>;

// What a help text or a manual page says about one command, or, under the
// empty name, about the program itself.
struct Entry {
    Names options; // --name
    Names subForms; // packet's "speed ADDRESS ..." lines: speed
    std::string text;
};
using Entries = std::map<std::string, Entry>;

// "--f1 .. --f4" stands for --f1 --f2 --f3 --f4.
Names Options(const std::string& text)
{
    Names found;
    static const std::regex range(R"(--([a-z]+)([0-9]+) *\.\. *--\1([0-9]+))");
    for (std::sregex_iterator it(text.begin(), text.end(), range), end; it != end; ++it) {
        for (int n = std::stoi((*it)[2]); n <= std::stoi((*it)[3]); ++n)
            found.insert("--" + (*it)[1].str() + std::to_string(n));
    }
    static const std::regex option(R"(--[a-z][a-z0-9-]*)");
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        found.insert(it->str());
    return found;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The help's layout: "commands:", then per command a line indented by two
// ("  name USAGE") and lines indented by six (more usage, the summary);
// "options:", then the program's own options.
Entries ParseHelp(const std::string& help)
{
    Entries entries;
    Entry* current = nullptr;
    enum class Section { Head,
                         Commands,
                         Options } section = Section::Head;
    static const std::regex subForm(R"(^ {6}([a-z][a-z0-9-]*) [A-Z]+\b.*)");
    for (const std::string& line : Lines(help)) {
        std::smatch match;
        if (line == "commands:") {
            section = Section::Commands;
            current = nullptr;
        } else if (line == "options:") {
            section = Section::Options;
            current = &entries[""];
        } else if (section == Section::Commands && line.size() > 2 && line.starts_with("  ") && line[2] != ' ') {
            current = &entries[line.substr(2, line.find(' ', 2) - 2)];
        } else if (section == Section::Commands && current != nullptr && std::regex_match(line, match, subForm)) {
            current->subForms.insert(match[1]);
        }
        if (current != nullptr) {
            for (const std::string& o : Options(line))
                current->options.insert(o);
            current->text += line + '\n';
        }
    }
    return entries;
}

// Manual source to plain text: font changes and escapes out, "\-" to "-".
std::string Plain(std::string line)
{
    line = std::regex_replace(line, std::regex(R"(\\f(\[[A-Z]*\]|[A-Z]))"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex(R"(\\[&~])"), " ");
    return line;
}

// ".SH OPTIONS" is the program's own; under ".SH COMMANDS" every ".SS"
// starts a command, named by its first word.
Entries ParseManual(const std::string& page)
{
    Entries entries;
    Entry* current = nullptr;
    bool inCommands = false;
    for (const std::string& raw : Lines(page)) {
        const std::string line = Plain(raw);
        if (line.starts_with(".SH")) {
            const std::string title = line.substr(3);
            inCommands = title.find("COMMANDS") != std::string::npos;
            current = title.find("OPTIONS") != std::string::npos ? &entries[""] : nullptr;
            continue;
        }
        if (inCommands && line.starts_with(".SS")) {
            std::istringstream words(std::regex_replace(line.substr(3), std::regex("\""), " "));
            std::string name;
            words >> name;
            current = &entries[name];
        }
        if (current != nullptr) {
            for (const std::string& o : Options(line))
                current->options.insert(o);
            current->text += line + '\n';
        }
    }
    return entries;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Join(const Names& names)
{
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : " ") + n;
    return text.empty() ? "(none)" : text;
}

Names Minus(const Names& a, const Names& b)
{
    Names rest;
    for (const std::string& n : a)
        if (!b.contains(n))
            rest.insert(n);
    return rest;
}

bool HasWord(const std::string& text, const std::string& word)
{
    return std::regex_search(text, std::regex("\\b" + word + "\\b"));
}

void ExpectManualMatchesHelp(const std::string& program, const std::string& manualPath)
{
    const ToolRun help = RunProgram(program, {"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const Entries fromHelp = ParseHelp(help.out);
    const std::string page = ReadFile(manualPath);
    ASSERT_FALSE(page.empty()) << manualPath;
    const Entries fromManual = ParseManual(page);
    ASSERT_TRUE(fromHelp.contains("")) << "the help lists no options:\n"
                                       << help.out;

    Names helpCommands, manualCommands;
    for (const auto& [name, entry] : fromHelp)
        helpCommands.insert(name);
    for (const auto& [name, entry] : fromManual)
        manualCommands.insert(name);
    EXPECT_EQ(Join(Minus(helpCommands, manualCommands)), "(none)") << "commands missing from " << manualPath;
    EXPECT_EQ(Join(Minus(manualCommands, helpCommands)), "(none)") << "commands in " << manualPath << " that --help does not list";

    for (const auto& [name, entry] : fromHelp) {
        if (!fromManual.contains(name))
            continue;
        const Entry& manual = fromManual.at(name);
        const std::string where = name.empty() ? "the program's own options" : "command " + name;
        EXPECT_EQ(Join(Minus(entry.options, manual.options)), "(none)")
            << where << ": options --help lists that " << manualPath << " does not name";
        EXPECT_EQ(Join(Minus(manual.options, entry.options)), "(none)")
            << where << ": options " << manualPath << " names that --help does not list";
        for (const std::string& form : entry.subForms)
            EXPECT_TRUE(HasWord(manual.text, form)) << where << ": " << manualPath << " does not name " << form;
    }
}

TEST(ManualPages, SignalToolManualNamesEveryCommandAndOptionItsHelpLists)
{
    ExpectManualMatchesHelp(RAILVOX_SIGNAL, RAILVOX_PACKAGING "/man/railvox-signal.1");
}

TEST(ManualPages, ProgramManualNamesEveryOptionItsHelpLists)
{
    ExpectManualMatchesHelp(RAILVOX_PROGRAM, RAILVOX_PACKAGING "/man/railvox.1");
}

TEST(ManualPages, ReadTheParsedHelpAsItIsMeant)
{
    const Entries entries = ParseHelp("usage: x COMMAND\n\ncommands:\n"
                                      "  encode BYTE... [--trace]\n      print; --trace also\n"
                                      "  packet KIND ADDRESS [options]\n"
                                      "      speed ADDRESS [--step N]\n      functions1 ADDRESS [--f1 .. --f4 on|off]\n"
                                      "      cv-bit ADDRESS CV BIT VALUE\n"
                                      "      build one packet as the console does\n"
                                      "\noptions:\n  --help      print\n  --version   print\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(Join(entries.at("encode").options), "--trace");
    EXPECT_EQ(Join(entries.at("packet").options), "--f1 --f2 --f3 --f4 --step");
    EXPECT_EQ(Join(entries.at("packet").subForms), "cv-bit functions1 speed");
    EXPECT_EQ(Join(entries.at("").options), "--help --version");
}

TEST(Versions, BothProgramsPrintTheirNameAndTheProjectVersion)
{
    for (const auto& [program, name] : {std::pair{RAILVOX_PROGRAM, "railvox"}, std::pair{RAILVOX_SIGNAL, "railvox-signal"}}) {
        const ToolRun run = RunProgram(program, {"--version"});
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(run.out, std::string(name) + " " RAILVOX_VERSION "\n");
    }
}

// The files of the package that name the version by hand: the manual pages'
// headers, the Debian changelog's newest entry and the metainfo's newest release.
TEST(Versions, PackageFilesNameTheProjectVersion)
{
    for (const char* page : {"/man/railvox.1", "/man/railvox-signal.1"}) {
        const std::string text = ReadFile(std::string(RAILVOX_PACKAGING) + page);
        EXPECT_NE(text.find("\"Railvox " RAILVOX_VERSION "\""), std::string::npos)
            << page << ": its .TH line names another version than " RAILVOX_VERSION;
    }
    EXPECT_TRUE(ReadFile(RAILVOX_PACKAGING "/changelog").starts_with("railvox (" RAILVOX_VERSION ")"))
        << "packaging/changelog: its newest entry is not for " RAILVOX_VERSION;
    const std::string metainfo = ReadFile(RAILVOX_PACKAGING "/railvox.metainfo.xml.in");
    const std::string newest = "<release version=\"" RAILVOX_VERSION "\"";
    const auto release = metainfo.find("<release ");
    ASSERT_NE(release, std::string::npos);
    EXPECT_EQ(metainfo.compare(release, newest.size(), newest), 0)
        << "packaging/railvox.metainfo.xml.in: its newest release is not " RAILVOX_VERSION;
}

} // namespace
} // namespace railvox::testing
