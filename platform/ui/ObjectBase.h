#pragma once
// The root class of objects that carry run-time class information: a class
// name and the class it derives from, so that an object can be asked what it
// is (IsKindOf) without RTTI of the language.
namespace railvox {

struct RuntimeClass {
    const char* className;
    const RuntimeClass* baseClass;
};

class CObject {
public:
    virtual ~CObject() = default;
    static const RuntimeClass classCObject;
    virtual const RuntimeClass* GetRuntimeClass() const { return &classCObject; }
    // True when this object's class is `wanted` or derives from it.
    bool IsKindOf(const RuntimeClass* wanted) const
    {
        for (const RuntimeClass* c = GetRuntimeClass(); c != nullptr; c = c->baseClass)
            if (c == wanted)
                return true;
        return false;
    }
};

inline const RuntimeClass CObject::classCObject{"CObject", nullptr};

} // namespace railvox
