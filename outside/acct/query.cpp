// The account set's query servers: QELMAppConnection.AppConnection's Execute
// and QELMClass.ClassInfo's GetData run a T-SQL text on the account set that
// a property string names and give back the rows as a client-side record set
// that no longer holds the connection. Built once per component; the SQL
// comes from the system's own code.
#include "outside/common/acctdb.h"
#include "platform/ado/ado.h"
#include "platform/com/component.h"

#ifndef QUERY_COMPONENT
#error QUERY_COMPONENT names the component
#endif

using com::Args;
using com::Variant;

namespace {

constexpr const char* kSource = QUERY_COMPONENT "." QUERY_CLASS;

Variant RunQuery(const std::string& props, const std::string& sql) {
    return outside::DetachedRows(*outside::ConnectionFor(props, kSource), sql);
}

class QueryServer : public com::Object {
    COM_DECLARE_MEMBERS(QueryServer)
};

const com::Members* QueryServer::GetMembers() const {
    static const com::Members m = com::MakeMembers<QueryServer>({
        // (props, sql): the rows of the statement.
        {QUERY_MEMBER, com::Method,
         [](QueryServer&, Args& a) -> Variant { return RunQuery(a[0].ToString(), a[1].ToString()); }},
    });
    return &m;
}

}  // namespace

#ifdef QUERY_WITH_CLASSUPDATE
#include "outside/acct/classupdate.h"
QEL_COMPONENT(QUERY_COMPONENT, {QUERY_CLASS, com::Create<QueryServer>}, {"ClassUpdate", outside::NewClassUpdate})
#else
QEL_COMPONENT(QUERY_COMPONENT, {QUERY_CLASS, com::Create<QueryServer>})
#endif
