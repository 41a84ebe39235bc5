#pragma once
// Declaring the classes of a component library. One line per class:
//
//   QEL_COMPONENT("QELAboutLib",
//       {"About", com::Create<About>},
//       {"Info", com::Create<Info>, "{1C4B...}"})   // a fixed class id, when one is known
//
// once in one source file of the library, serves the ProgIDs
// "QELAboutLib.About" and "QELAboutLib.Info". The macro
// exports the library's entry points: registration into HKEY_CLASSES_ROOT
// (called by the regsvr program) and creation by class id (called by
// com::CreateObject). Without a fixed class id one is derived from the ProgID.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/com/object.h"

namespace com {

struct ComponentClass {
    const char* name;              // the class; ProgID = "<component>.<name>"
    Object* (*create)();           // a new, not yet counted instance
    const char* clsid = nullptr;   // "{...}" or nullptr
};

struct ComponentInfo {
    const char* name;
    const ComponentClass* classes;
    size_t count;
};

template <class T>
Object* Create() { return new T(); }

// The class id of a component's class (its fixed one, else derived).
std::string ComponentClassId(const ComponentInfo& info, const ComponentClass& cls);

namespace detail {
// Bodies of the exported entry points; errors go to err as text.
int RegisterEntry(const ComponentInfo& info, const char* libraryPath, char* err, size_t errSize, bool add);
Object* CreateEntry(const ComponentInfo& info, const char* clsid, char* err, size_t errSize);
}  // namespace detail

}  // namespace com

// Names of the entry points, as com::CreateObject and regsvr look them up.
#define QEL_COMPONENT_REGISTER "QelRegisterServer"
#define QEL_COMPONENT_UNREGISTER "QelUnregisterServer"
#define QEL_COMPONENT_CREATE "QelCreateObject"

#define QEL_COMPONENT(Name, ...)                                                                     \
    namespace {                                                                                      \
    const ::com::ComponentClass qel_component_classes_[] = {__VA_ARGS__};                            \
    const ::com::ComponentInfo qel_component_info_{                                                  \
        Name, qel_component_classes_, sizeof(qel_component_classes_) / sizeof(qel_component_classes_[0])}; \
    }                                                                                                \
    extern "C" __attribute__((visibility("default"))) int QelRegisterServer(const char* path, char* err, \
                                                                            size_t n) {             \
        return ::com::detail::RegisterEntry(qel_component_info_, path, err, n, true);                \
    }                                                                                                \
    extern "C" __attribute__((visibility("default"))) int QelUnregisterServer(const char* path, char* err, \
                                                                              size_t n) {           \
        return ::com::detail::RegisterEntry(qel_component_info_, path, err, n, false);               \
    }                                                                                                \
    extern "C" __attribute__((visibility("default")))::com::Object* QelCreateObject(const char* clsid, \
                                                                                   char* err, size_t n) { \
        return ::com::detail::CreateEntry(qel_component_info_, clsid, err, n);                       \
    }
