// libFuzzer target: the T-SQL adapter's tokenizer, parser and translator on
// any text. Refusing a text (SyntaxError) is an answer; a crash, a sanitizer
// report, a time-out or running out of memory is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/tsql_internal.h"

namespace ado::tsql::detail {
// The fuzzed program registers no procedures.
std::vector<std::string> ProcedureNames() { return {}; }
}  // namespace ado::tsql::detail

namespace {

using namespace ado::tsql::detail;

// Every table has the same few typed columns, so the typed translations
// (dates, numbers, texts) are reached as well as the untyped ones.
const TableSchema* AnyTable(const std::string&) {
    static const TableSchema table = [] {
        TableSchema t;
        t.name = "t";
        for (const char* decl : {"FItemID int", "FName nvarchar(80)", "FDate datetime", "FQty decimal(18,4)",
                                 "FPrice money", "FFlag bit", "FRate float"}) {
            const std::string d(decl);
            ColumnSchema c;
            c.name = d.substr(0, d.find(' '));
            c.type = TypeFromDecl(d.substr(d.find(' ') + 1));
            t.cols.push_back(c);
        }
        t.identity = 0;
        return t;
    }();
    return &table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Batch> batches;
    try {
        batches = ParseText(text);
    } catch (const SyntaxError&) {
        return 0;
    }
    for (const Batch& b : batches) {
        Translator tr(AnyTable,
                      [&b](const std::string& v) {
                          for (const auto& d : b.varTypes)
                              if (d.first == v) return d.second;
                          return SType{};
                      },
                      {"pr_Test"});
        for (const Stmt& st : b.stmts) {
            try {
                tr.Translate(st);
            } catch (const SyntaxError&) {
            }
        }
    }
    return 0;
}
