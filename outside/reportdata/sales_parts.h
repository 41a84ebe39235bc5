#pragma once
// The sales report queries kept apart from outside/reportdata/sales.cpp,
// which lists them in the sales area's table.
namespace reportdata {

class Query;

// The filter keys of a report's ranges (nullptr: the report has no such range).
struct SalesKeys {
    const char *bItem, *eItem, *bSup, *eSup, *bCust, *eCust;
    const char *bCustType = nullptr, *eCustType = nullptr, *bEmp = nullptr, *eEmp = nullptr;
};

void Query10303(Query& q);
void Query10304(Query& q);
void Query10503(Query& q);
void Query10504(Query& q);
void Query10505(Query& q);
void Query10507(Query& q);

}  // namespace reportdata
