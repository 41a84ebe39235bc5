// Simple values and dictionaries in JSON.
#include "platform/ui/small/json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "platform/trellis/dictionary.h"

namespace ui::small {

// Each kept value becomes an object with a type tag "t" and its value "v". Integer, Long and Byte
// share one tag, so a Byte 5 is written as {"t":"long","v":5} and its narrower type is lost;
// Single likewise becomes "double".
QJsonValue VariantToJson(const vb::Variant& v) {
    QJsonObject o;
    switch (v.Type()) {
    case vb::vbNull: o["t"] = "null"; break;
    case vb::vbBoolean: o["t"] = "bool"; o["v"] = v.RawBool(); break;
    case vb::vbInteger:
    case vb::vbLong:
    case vb::vbByte: o["t"] = "long"; o["v"] = v.ToLong(); break;
    case vb::vbSingle:
    case vb::vbDouble: o["t"] = "double"; o["v"] = v.ToDouble(); break;
    case vb::vbCurrency: o["t"] = "currency"; o["v"] = v.ToDouble(); break;
    case vb::vbDate: o["t"] = "date"; o["v"] = v.RawDate().serial; break;
    case vb::vbString: o["t"] = "string"; o["v"] = QString::fromStdString(v.RawString()); break;
    // A JSON null stands for Empty, while VB Null is an object tagged "null", so the reader can
    // tell the two apart.
    default: return QJsonValue();   // Empty, objects and arrays
    }
    return o;
}

// Anything but an object, and an unknown tag, gives Empty. A missing "v" takes Qt's default for
// the tag: false, 0 or empty text.
vb::Variant VariantFromJson(const QJsonValue& j) {
    if (!j.isObject()) return vb::Variant();
    const QJsonObject o = j.toObject();
    const QString t = o["t"].toString();
    if (t == "null") return vb::Variant::Null();
    if (t == "bool") return vb::Variant(o["v"].toBool());
    if (t == "long") return vb::Variant(o["v"].toInt());
    if (t == "double") return vb::Variant(o["v"].toDouble());
    if (t == "currency") return vb::Variant(vb::Currency::FromDouble(o["v"].toDouble()));
    if (t == "date") return vb::Variant(vb::DateTime{o["v"].toDouble()});
    if (t == "string") return vb::Variant(o["v"].toString().toStdString());
    return vb::Variant();
}

QJsonValue DictionaryToJson(const trellis::Dictionary& d) {
    QJsonArray a;
    // Keys and items of the dictionary are counted from 1.
    for (int i = 1; i <= d.Count(); ++i) a.append(QJsonArray{QString::fromStdString(d.Key(i)), VariantToJson(d.ItemAt(i))});
    return a;
}

bool DictionaryFromJson(const QJsonValue& j, trellis::Dictionary& d) {
    if (!j.isArray()) return false;
    for (const QJsonValue& e : j.toArray()) {
        const QJsonArray pair = e.toArray();
        // A non-array element turns into an empty array and fails the size test. Pairs set before
        // a bad one stay in d.
        if (pair.size() != 2 || !pair[0].isString()) return false;
        d.Set(pair[0].toString().toStdString(), VariantFromJson(pair[1]));
    }
    return true;
}

}  // namespace ui::small
