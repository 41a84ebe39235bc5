#pragma once
// Helpers of the grid tests: late-bound calls and an owner that answers the
// grid's row requests and records every event.
#include <functional>
#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/ui/grid/gridmere.h"

namespace gridtest {

using com::Variant;

inline Variant Obj(ui::Gridmere& g) { return Variant(static_cast<com::Object*>(&g)); }

inline Variant Get(const Variant& o, const char* name, std::vector<Variant> idx = {}) {
    com::Args a;
    for (auto& v : idx) a.Add(v);
    return com::Invoke(o, name, com::PropGet, a);
}

inline void Let(const Variant& o, const char* name, std::vector<Variant> idxAndValue) {
    com::Args a;
    for (auto& v : idxAndValue) a.Add(v);
    com::Invoke(o, name, com::PropLet, a);
}

inline Variant Call(const Variant& o, const char* name, std::vector<Variant> args = {}) {
    com::Args a;
    for (auto& v : args) a.Add(v);
    return com::Invoke(o, name, com::Method, a);
}

struct Event {
    std::string name;
    std::vector<Variant> args;
};

// The grid's owner: answers row requests with "R<r>C<c>|" cells unless a
// custom answer is given, and records the events.
struct Owner {
    std::vector<int> asked;
    std::vector<Event> events;
    std::function<std::string(int row, Variant& color)> rowText;
    std::function<void(const std::string& name, com::Args& a)> notify;
    int cols = 3;

    void Attach(com::Object& g) {
        g.Advise([this](std::string_view ev, com::Args& a) {
            Event e{std::string(ev), {}};
            for (size_t i = 0; i < a.size(); ++i) e.args.push_back(a[i]);
            events.push_back(e);
            if (ev == "GetRowText") {
                const int r = a[0].ToLong();
                asked.push_back(r);
                if (rowText) {
                    a[1] = Variant(rowText(r, a[2]));
                } else {
                    std::string t;
                    for (int c = 1; c <= cols; ++c) t += "R" + std::to_string(r) + "C" + std::to_string(c) + "|";
                    a[1] = Variant(t);
                }
            } else if (ev == "Notify" && notify) {
                notify(a[1].ToString(), a);
            }
        });
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> r;
        for (auto& e : events) r.push_back(e.name);
        return r;
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (auto& e : events) n += e.name == name;
        return n;
    }
};

}  // namespace gridtest
