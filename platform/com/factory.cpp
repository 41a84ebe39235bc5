// Creation by ProgID: the in-process class table, the class registry and the
// component libraries' entry points.
#include "platform/com/factory.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QByteArray>
#include <QUuid>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/com/component.h"
#include "platform/com/library.h"
#include "platform/com/names.h"
#include "platform/vb/error.h"
#include "platform/win/registry.h"

namespace com {

namespace {


// Runs f; an error it raises becomes (number, text). Entry points of
// component libraries must not let an exception out.
template <class F>
int Guard(F&& f, std::string& why) {
    try {
        f();
        return 0;
    } catch (const vb::Error& e) {
        why = e.Description();
        return e.Number() ? e.Number() : vb::errInvalidProcedureCall;
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
        why = "unknown failure";
    }
    return vb::errInvalidProcedureCall;
}

struct ClassTable {
    std::mutex mu;
    std::map<std::string, ClassFactory> classes;   // folded ProgID
};

ClassTable& Table() {
    static ClassTable t;
    return t;
}

[[noreturn]] void CannotCreate(std::string_view progid, const std::string& why) {
    std::string d = vb::ErrorText(vb::errCantCreateObject) + ": " + std::string(progid);
    if (!why.empty()) d += " (" + why + ")";
    vb::Raise(vb::errCantCreateObject, std::string(progid), d);
}

using CreateFn = Object* (*)(const char*, char*, size_t);

// Component libraries stay loaded for the life of the process: their objects
// and code may be in use anywhere.
CreateFn LoadServer(const std::string& library, std::string& why) {
    static std::mutex mu;
    static std::map<std::string, CreateFn> loaded;
    std::lock_guard<std::mutex> g(mu);
    auto it = loaded.find(library);
    if (it != loaded.end()) return it->second;
    void* h = OpenLibrary(library, why);
    if (!h) return nullptr;
    auto fn = reinterpret_cast<CreateFn>(::dlsym(h, QEL_COMPONENT_CREATE));
    if (!fn) {
        why = library + " is no component library";
        return nullptr;
    }
    loaded[library] = fn;
    return fn;
}

// A key's default value in the registry read r ("" when it has none).
std::string DefaultIn(const win::RegNode& r, const std::string& key) {
    const win::RegNode* k = r.Find(key);
    const win::RegValue* v = k ? k->Value("") : nullptr;
    return v ? v->ToString() : std::string();
}

std::string DefaultValue(const std::string& key) {
    std::string value;
    win::RegRead(win::Hive::ClassesRoot, [&](const win::RegNode& r) { value = DefaultIn(r, key); });
    return value;
}

Ptr<Object> CreateRegistered(std::string_view progid) {
    // The class and its library are read from one state of the registry.
    std::string clsid, library;
    if (!progid.empty())
        win::RegRead(win::Hive::ClassesRoot, [&](const win::RegNode& r) {
            clsid = DefaultIn(r, std::string(progid) + "\\CLSID");
            if (!clsid.empty()) library = DefaultIn(r, "CLSID\\" + clsid + "\\InprocServer32");
        });
    if (clsid.empty()) CannotCreate(progid, "class not registered");
    if (library.empty()) CannotCreate(progid, "no server registered for " + clsid);
    std::string why;
    CreateFn create = LoadServer(library, why);
    if (!create) CannotCreate(progid, why);
    char err[512] = {};
    Object* o = create(clsid.c_str(), err, sizeof err);
    if (!o) CannotCreate(progid, err);
    return Ptr<Object>(o);
}

bool IsThisComputer(std::string_view server) {
    if (server.empty() || server == "." || SameName(server, "localhost")) return true;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return false;
    std::string_view h(host);
    // The short name answers as well as the full one.
    return SameName(server, h) || SameName(server, h.substr(0, h.find('.')));
}

// The global object and the object factory: both create by ProgID.
class PlatformCreator : public Object {
    COM_DECLARE_MEMBERS(PlatformCreator)
public:
    explicit PlatformCreator(bool global) : global_(global) {}
    Variant Create(Args& a) {
        const std::string progid = a[0].ToString();
        const std::string server = a.Opt(1, "").ToString();
        if (!global_ || a.Opt(2, true).ToBool()) return Variant(CreateObject(progid, server));
        Ptr<Object> o;
        std::string why;
        Guard([&] { o = CreateObject(progid, server); }, why);
        return Variant(o);
    }
private:
    bool global_;
};

const Members* PlatformCreator::GetMembers() const {
    static const Members m = MakeMembers<PlatformCreator>({
        {"CreateObject", Method, [](PlatformCreator& p, Args& a) { return p.Create(a); }},
    });
    return &m;
}

}  // namespace

void RegisterClass(std::string progid, ClassFactory factory) {
    ClassTable& t = Table();
    std::lock_guard<std::mutex> g(t.mu);
    t.classes[FoldName(progid)] = std::move(factory);
}

Ptr<Object> CreateObject(std::string_view progid) {
    ClassFactory f;
    {
        ClassTable& t = Table();
        std::lock_guard<std::mutex> g(t.mu);
        auto it = t.classes.find(FoldName(progid));
        if (it != t.classes.end()) f = it->second;
    }
    if (!f) return CreateRegistered(progid);
    Ptr<Object> o;
    std::string why;
    if (Guard([&] { o = f(); }, why) || !o) CannotCreate(progid, why);
    return o;
}

Ptr<Object> CreateObject(std::string_view progid, std::string_view server) {
    if (!IsThisComputer(server))
        vb::Raise(462, std::string(progid),
                  "The server \"" + std::string(server) + "\" is not this computer; " + std::string(progid) +
                      " can only be created here.");
    return CreateObject(progid);
}

std::string ClassIdOf(std::string_view progid) {
    if (progid.empty()) return {};
    return DefaultValue(std::string(progid) + "\\CLSID");
}

Ptr<Object> GlobalObject() {
    static Ptr<Object> g = New<PlatformCreator>(true);
    return g;
}

Ptr<Object> ObjectFactory() {
    static Ptr<Object> f = New<PlatformCreator>(false);
    return f;
}

// ---------------------------------------------------------------- component entry points

namespace {
std::string WorkOutClassId(const ComponentInfo& info, const ComponentClass& cls) {
    if (cls.clsid && *cls.clsid) return QUuid(QByteArray(cls.clsid)).toString(QUuid::WithBraces).toUpper().toStdString();
    // A stable id per ProgID, so a rebuilt library registers under the same id.
    static const QUuid ns("{6F1D2C3A-5B84-4E0F-9A6B-2D7C1E8F4A90}");
    const std::string progid = std::string(info.name) + "." + cls.name;
    return QUuid::createUuidV5(ns, QByteArray::fromStdString(progid)).toString(QUuid::WithBraces).toUpper().toStdString();
}
}  // namespace

std::string ComponentClassId(const ComponentInfo& info, const ComponentClass& cls) {
    // Worked out once a class: a library's class table stays where it is
    // while the process runs (libraries are not unloaded).
    static std::mutex mu;
    static std::map<const ComponentClass*, std::string> known;
    std::lock_guard<std::mutex> g(mu);
    auto it = known.find(&cls);
    if (it == known.end()) it = known.emplace(&cls, WorkOutClassId(info, cls)).first;
    return it->second;
}

namespace detail {

namespace {
void CopyError(const std::string& text, char* err, size_t n) {
    if (!err || n == 0) return;
    std::strncpy(err, text.c_str(), n - 1);
    err[n - 1] = '\0';
}
}  // namespace

int RegisterEntry(const ComponentInfo& info, const char* libraryPath, char* err, size_t errSize, bool add) {
    const std::string library = libraryPath ? libraryPath : "";
    std::string why;
    const int number = Guard([&] {
        // One step per component: all its classes appear (or go) together.
        win::RegEdit(win::Hive::ClassesRoot, [&](win::RegNode& root) {
            for (size_t i = 0; i < info.count; ++i) {
                const ComponentClass& c = info.classes[i];
                const std::string progid = std::string(info.name) + "." + c.name;
                const std::string clsid = ComponentClassId(info, c);
                const std::string clsKey = "CLSID\\" + clsid;
                if (add) {
                    root.Create(progid).SetValue("", win::RegValue::Sz(progid));
                    root.Create(progid + "\\CLSID").SetValue("", win::RegValue::Sz(clsid));
                    root.Create(clsKey).SetValue("", win::RegValue::Sz(progid));
                    root.Create(clsKey + "\\ProgID").SetValue("", win::RegValue::Sz(progid));
                    win::RegNode& server = root.Create(clsKey + "\\InprocServer32");
                    server.SetValue("", win::RegValue::Sz(library));
                    server.SetValue("ThreadingModel", win::RegValue::Sz("Apartment"));
                    continue;
                }
                // Leave a class that another library serves now.
                const win::RegNode* server = root.Find(clsKey + "\\InprocServer32");
                const win::RegValue* path = server ? server->Value("") : nullptr;
                if (path && path->ToString() != library) continue;
                root.Remove(clsKey);
                const win::RegNode* p = root.Find(progid + "\\CLSID");
                const win::RegValue* id = p ? p->Value("") : nullptr;
                if (!id || SameName(id->ToString(), clsid)) root.Remove(progid);
            }
        });
    }, why);
    if (number) CopyError(why, err, errSize);
    return number;
}

Object* CreateEntry(const ComponentInfo& info, const char* clsid, char* err, size_t errSize) {
    for (size_t i = 0; i < info.count; ++i) {
        const ComponentClass& c = info.classes[i];
        if (!SameName(ComponentClassId(info, c), clsid ? clsid : "")) continue;
        Object* o = nullptr;
        std::string why;
        if (Guard([&] { o = c.create(); }, why)) CopyError(why, err, errSize);
        return o;
    }
    CopyError(std::string(info.name) + " serves no class " + (clsid ? clsid : ""), err, errSize);
    return nullptr;
}

}  // namespace detail

}  // namespace com
