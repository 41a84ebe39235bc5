#pragma once
// A report object whose members the test chooses: plain values, answers
// computed by the test, members that raise, and members it lacks (438). Every
// call is recorded with its arguments.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace viewertest {

using com::Variant;

inline com::Ptr<trellis::Dictionary> Dict(std::initializer_list<std::pair<const char*, Variant>> entries) {
    auto d = trellis::Dictionary::New();
    for (const auto& [k, v] : entries) d->Set(k, v);
    return d;
}

inline com::Ptr<trellis::Vector> Vec(std::initializer_list<Variant> items) {
    auto v = trellis::Vector::New();
    for (const auto& i : items) v->Add(i);
    return v;
}

class FakeReport : public com::Object {
public:
    using Answer = std::function<Variant(com::Args&)>;

    FakeReport() { Properties = trellis::Dictionary::New(); }
    std::string TypeName() const override { return "FakeReport"; }

    // A member answering with a fixed value (a Let or Set replaces it).
    FakeReport& Value(const std::string& name, Variant v) {
        values_[vb::LCase(name)] = std::move(v);
        return *this;
    }
    // A member answering through the test's function.
    FakeReport& On(const std::string& name, Answer a) {
        answers_[vb::LCase(name)] = std::move(a);
        return *this;
    }
    // A member that raises.
    FakeReport& Raising(const std::string& name, int32_t number = 5, std::string text = "失败") {
        return On(name, [number, text](com::Args&) -> Variant { vb::Raise(number, "FakeReport", text); });
    }
    // The property dictionary served by Property (with or without a key).
    FakeReport& Prop(const std::string& key, Variant v) {
        Properties->Set(key, std::move(v));
        return *this;
    }
    FakeReport& WithoutProperty() {
        noProperty_ = true;
        return *this;
    }

    // Names of the members called, in order (lower case).
    std::vector<std::string> Calls;
    std::vector<std::vector<Variant>> CallArgs;
    com::Ptr<trellis::Dictionary> Properties;
    Variant Stored(const std::string& name) const {
        auto it = values_.find(vb::LCase(name));
        return it == values_.end() ? Variant() : it->second;
    }
    int CallCount(const std::string& name) const {
        int n = 0;
        for (const auto& c : Calls) n += c == vb::LCase(name);
        return n;
    }

    Variant Invoke(std::string_view name, com::CallType type, com::Args& args) override {
        const std::string key = vb::LCase(name);
        Calls.push_back(key);
        std::vector<Variant> seen;
        for (size_t i = 0; i < args.size(); ++i) seen.push_back(args[i]);
        CallArgs.push_back(seen);
        if (key == "property" && !noProperty_) {
            if (type & (com::PropLet | com::PropSet)) vb::Raise(vb::errNoSuchMember);
            if (args.size() == 0) return Variant(Properties.get());
            return Properties->Item(args[0].ToString());
        }
        if (auto a = answers_.find(key); a != answers_.end()) return a->second(args);
        if (auto v = values_.find(key); v != values_.end()) {
            if (type & (com::PropLet | com::PropSet)) {
                v->second = args.Value();
                return Variant();
            }
            return v->second;
        }
        vb::Raise(vb::errNoSuchMember, "FakeReport", "对象不支持该属性或方法");
    }

private:
    std::map<std::string, Variant> values_;
    std::map<std::string, Answer> answers_;
    bool noProperty_ = false;
};

}  // namespace viewertest
