#include "resources/templates/DialogTemplate.h"

#include "resources/ResourceError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace railvox {

namespace {

struct ParseError {
    QString text;
};

const std::pair<const char*, ControlKind> kKinds[] = {
    {"pushbutton", ControlKind::PushButton},
    {"defpushbutton", ControlKind::DefPushButton},
    {"autoradiobutton", ControlKind::AutoRadioButton},
    {"groupbox", ControlKind::GroupBox},
    {"ltext", ControlKind::LeftText},
    {"ctext", ControlKind::CentreText},
    {"rtext", ControlKind::RightText},
    {"icon", ControlKind::Icon},
    {"combobox", ControlKind::ComboBox},
    {"slider", ControlKind::Slider},
};

template <typename Flags, std::size_t N>
bool Flags::*Lookup(const std::pair<const char*, bool Flags::*> (&names)[N], const QString& name)
{
    for (const auto& [text, member] : names)
        if (name == QLatin1String(text))
            return member;
    return nullptr;
}

bool ControlFlags::*FlagOf(const QString& name)
{
    static const std::pair<const char*, bool ControlFlags::*> flags[] = {
        {"ownerdraw", &ControlFlags::ownerDraw},
        {"flat", &ControlFlags::flat},
        {"group", &ControlFlags::group},
        {"tabstop", &ControlFlags::tabStop},
        {"disabled", &ControlFlags::disabled},
        {"hidden", &ControlFlags::hidden},
        {"vscroll", &ControlFlags::verticalScroll},
        {"border", &ControlFlags::border},
        {"vertical", &ControlFlags::vertical},
        {"ticksboth", &ControlFlags::ticksBothSides},
        {"autoticks", &ControlFlags::autoTicks},
    };
    return Lookup(flags, name);
}

bool WindowFlags::*WindowFlagOf(const QString& name)
{
    static const std::pair<const char*, bool WindowFlags::*> flags[] = {
        {"popup", &WindowFlags::popup},
        {"caption", &WindowFlags::caption},
        {"sysmenu", &WindowFlags::systemMenu},
        {"modalframe", &WindowFlags::modalFrame},
        {"dialogframe", &WindowFlags::dialogFrame},
        {"visible", &WindowFlags::visible},
        {"minimizebox", &WindowFlags::minimizeBox},
        {"maximizebox", &WindowFlags::maximizeBox},
        {"appwindow", &WindowFlags::appWindow},
    };
    return Lookup(flags, name);
}

int IntField(const QJsonObject& object, const char* name, const QString& where)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble() || value.toDouble() != static_cast<double>(value.toInt()))
        throw ParseError{where + QStringLiteral(": \"%1\" must be a whole number").arg(name)};
    return value.toInt();
}

DialogUnitRect RectField(const QJsonObject& object, const QString& where)
{
    const QJsonArray a = object.value(QLatin1String("rect")).toArray();
    if (a.size() != 4)
        throw ParseError{where + QStringLiteral(": \"rect\" must be four numbers x, y, width, height")};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        if (!a[i].isDouble() || a[i].toDouble() != static_cast<double>(a[i].toInt()))
            throw ParseError{where + QStringLiteral(": \"rect\" must be four whole numbers")};
        v[i] = a[i].toInt();
    }
    if (v[2] < 0 || v[3] < 0)
        throw ParseError{where + QStringLiteral(": \"rect\" has a negative size")};
    return DialogUnitRect{v[0], v[1], v[2], v[3]};
}

template <typename Flags, typename Lookup>
Flags FlagsField(const QJsonObject& object, Lookup lookup, const QString& where)
{
    Flags flags;
    const QJsonValue value = object.value(QLatin1String("style"));
    if (value.isUndefined())
        return flags;
    if (!value.isArray())
        throw ParseError{where + QStringLiteral(": \"style\" must be a list of names")};
    for (const QJsonValue& item : value.toArray()) {
        const auto member = lookup(item.toString());
        if (member == nullptr)
            throw ParseError{where + QStringLiteral(": unknown style \"%1\"").arg(item.toString())};
        flags.*member = true;
    }
    return flags;
}

ControlTemplate ParseControl(const QJsonObject& object, int index)
{
    const QString where = QStringLiteral("control %1").arg(index + 1);
    ControlTemplate control;
    control.id = IntField(object, "id", where);
    const QString kind = object.value(QLatin1String("kind")).toString();
    bool known = false;
    for (const auto& [text, value] : kKinds) {
        if (kind == QLatin1String(text)) {
            control.kind = value;
            known = true;
        }
    }
    if (!known)
        throw ParseError{where + QStringLiteral(": unknown kind \"%1\"").arg(kind)};
    const QJsonValue text = object.value(QLatin1String("text"));
    if (!text.isUndefined() && !text.isString())
        throw ParseError{where + QStringLiteral(": \"text\" must be a string")};
    control.text = text.toString();
    control.rect = RectField(object, where);
    control.flags = FlagsField<ControlFlags>(object, FlagOf, where);
    return control;
}

DialogTemplate ParseTemplate(const QJsonObject& root)
{
    const QString where = QStringLiteral("template");
    DialogTemplate result;
    result.id = IntField(root, "id", where);
    result.caption = root.value(QLatin1String("caption")).toString();
    const QJsonObject font = root.value(QLatin1String("font")).toObject();
    result.fontFace = font.value(QLatin1String("face")).toString();
    result.fontPoints = font.contains(QLatin1String("points")) ? IntField(font, "points", where + QStringLiteral(" font")) : 8;
    result.rect = RectField(root, where);
    result.flags = FlagsField<WindowFlags>(root, WindowFlagOf, where);
    const QJsonValue controls = root.value(QLatin1String("controls"));
    if (!controls.isUndefined() && !controls.isArray())
        throw ParseError{where + QStringLiteral(": \"controls\" must be a list")};
    const QJsonArray list = controls.toArray();
    for (int i = 0; i < list.size(); ++i) {
        if (!list[i].isObject())
            throw ParseError{QStringLiteral("control %1: must be an object").arg(i + 1)};
        ControlTemplate control = ParseControl(list[i].toObject(), i);
        // Controls are found by id: only the "no id" value -1 may repeat.
        for (const ControlTemplate& earlier : result.controls)
            if (control.id != -1 && earlier.id == control.id)
                throw ParseError{QStringLiteral("control %1: id %2 is used twice").arg(i + 1).arg(control.id)};
        result.controls.push_back(std::move(control));
    }
    return result;
}

} // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const QByteArray& json, QString* error)
{
    QJsonParseError jsonError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &jsonError);
    try {
        if (jsonError.error != QJsonParseError::NoError)
            throw ParseError{QStringLiteral("not JSON: %1 at offset %2").arg(jsonError.errorString()).arg(jsonError.offset)};
        if (!document.isObject())
            throw ParseError{QStringLiteral("template: must be a JSON object")};
        return ParseTemplate(document.object());
    } catch (const ParseError& e) {
        if (error != nullptr)
            *error = e.text;
        return std::nullopt;
    }
}

DialogTemplate LoadDialogTemplate(int id)
{
    const QString path = QStringLiteral(":/templates/%1.json").arg(id);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ResourceError("dialog template " + std::to_string(id) + " is missing");
    QString error;
    auto parsed = ParseDialogTemplate(file.readAll(), &error);
    if (!parsed)
        throw ResourceError("dialog template " + std::to_string(id) + ": " + error.toStdString());
    if (parsed->id != id)
        throw ResourceError("dialog template " + std::to_string(id) + " names itself " + std::to_string(parsed->id));
    return *std::move(parsed);
}

} // namespace railvox
