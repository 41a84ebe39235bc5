#pragma once
// Creating objects by ProgID ("Component.Class").
//
// Classes served by the process itself (the program, or libplatform's own
// Trellis.* and ADODB.* classes) sit in an in-process class table, consulted
// first. Every other ProgID is looked up in HKEY_CLASSES_ROOT: ProgID\CLSID
// gives the class id, CLSID\{id}\InprocServer32 the component library, which
// is loaded on first use (and kept loaded) and asked to create the class.
#include <functional>
#include <string>
#include <string_view>

#include "platform/com/object.h"

namespace com {

using ClassFactory = std::function<Ptr<Object>()>;

// Adds a class to the in-process class table (ProgIDs match without regard
// to case); a later registration of the same ProgID replaces the earlier.
void RegisterClass(std::string progid, ClassFactory factory);

// A new object of the class; raises 429 naming the ProgID when the class is
// unknown or cannot be created.
Ptr<Object> CreateObject(std::string_view progid);
// The same, "on a server": the server must be this computer ("", "localhost",
// "." or its host name); any other raises 462 naming the server.
Ptr<Object> CreateObject(std::string_view progid, std::string_view server);

// The class id a ProgID is registered with, or "" when it is not registered.
std::string ClassIdOf(std::string_view progid);

// The platform's global object and its object factory, one per process. Both
// serve late-bound CreateObject(progid [, server]); the global object takes a
// third argument, raise (default True): False gives Nothing instead of an
// error when creation fails.
Ptr<Object> GlobalObject();
Ptr<Object> ObjectFactory();

}  // namespace com
