// The class-data server's batch update: QELMClass.ClassUpdate's UpdateBatch
// runs an array of statements of the system's own on the account set that a
// context text names, all or nothing.
#include "outside/acct/classupdate.h"
#include "outside/common/acctdb.h"
#include "platform/ado/ado.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace outside {
namespace {

class ClassUpdate : public com::Object {
    COM_DECLARE_MEMBERS(ClassUpdate)
public:
    static void UpdateBatch(const std::string& contextText, const Variant& statements) {
        constexpr const char* kSource = "QELMClass.ClassUpdate";
        std::vector<std::string> sqls;
        if (statements.IsArray()) {
            for (const Variant& v : statements.RawArray().items())
                if (!v.IsEmpty() && !v.IsNull()) sqls.push_back(v.ToString());
        } else if (!statements.IsEmpty() && !statements.IsNull()) {
            sqls.push_back(statements.ToString());
        }
        auto cn = outside::ConnectionFor(contextText, kSource);
        cn->BeginTrans();
        try {
            for (const std::string& sql : sqls) cn->Execute(sql);
        } catch (...) {
            cn->RollbackTrans();
            throw;
        }
        cn->CommitTrans();
    }
};

const com::Members* ClassUpdate::GetMembers() const {
    static const com::Members m = com::MakeMembers<ClassUpdate>({
        // (context text, array of statements by reference)
        {"UpdateBatch", com::Method, [](ClassUpdate&, Args& a) -> Variant {
             UpdateBatch(a[0].ToString(), a[1]);
             return Variant();
         }},
    });
    return &m;
}

}  // namespace

com::Object* NewClassUpdate() { return new ClassUpdate(); }

}  // namespace outside
