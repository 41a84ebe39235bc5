#include "platform/win/wire.h"

#include <QDataStream>
#include <QIODevice>

#include "platform/com/object.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/error.h"

namespace win::wire {

namespace {

// Tags of the encoded values; VarType numbers where VB has one.
enum Tag : quint8 {
    tEmpty = 0, tNull = 1, tInteger = 2, tLong = 3, tSingle = 4, tDouble = 5, tCurrency = 6,
    tDate = 7, tString = 8, tNothing = 9, tError = 10, tBoolean = 11, tByte = 17,
    tArray = 100, tDictionary = 101,
};

constexpr int kMaxDepth = 64;

[[noreturn]] void Mismatch(const char* why) {
    vb::Raise(vb::errTypeMismatch, "win.wire", vb::ErrorText(vb::errTypeMismatch) + ": " + why);
}

void Put(QDataStream& s, const vb::Variant& v, int depth) {
    if (depth > kMaxDepth)
        Mismatch("value nested too deeply");
    switch (v.Type()) {
    case vb::vbEmpty: s << quint8(tEmpty); return;
    case vb::vbNull: s << quint8(tNull); return;
    case vb::vbInteger: s << quint8(tInteger) << qint16(v.RawInteger()); return;
    case vb::vbLong: s << quint8(tLong) << qint32(v.RawLong()); return;
    case vb::vbSingle: s << quint8(tSingle) << v.RawSingle(); return;
    case vb::vbDouble: s << quint8(tDouble) << v.RawDouble(); return;
    case vb::vbCurrency: s << quint8(tCurrency) << qint64(v.RawCurrency()); return;
    case vb::vbDate: s << quint8(tDate) << v.RawDate().serial; return;
    case vb::vbString: s << quint8(tString) << QByteArray::fromStdString(v.RawString()); return;
    case vb::vbError: s << quint8(tError) << qint32(v.RawError()); return;
    case vb::vbBoolean: s << quint8(tBoolean) << v.RawBool(); return;
    case vb::vbByte: s << quint8(tByte) << quint8(v.ToLong()); return;
    case vb::vbObject: {
        if (v.IsNothing()) {
            s << quint8(tNothing);
            return;
        }
        const com::Ptr<trellis::Dictionary> d = com::QueryInterface<trellis::Dictionary>(v);
        if (!d)
            Mismatch("only dictionaries of objects can pass to another process");
        s << quint8(tDictionary) << quint32(d->Count());
        for (int i = 1; i <= d->Count(); ++i) {
            s << QByteArray::fromStdString(d->Key(i));
            Put(s, d->ItemAt(i), depth + 1);
        }
        return;
    }
    default:
        break;
    }
    if (v.IsArray()) {
        const vb::Array& a = v.RawArray();
        s << quint8(tArray) << quint8(a.Dims());
        for (int d = 1; d <= a.Dims(); ++d)
            s << qint32(a.LBound(d)) << qint32(a.UBound(d));
        for (const vb::Variant& item : a.items())
            Put(s, item, depth + 1);
        return;
    }
    Mismatch("value of an unknown type");
}

vb::Variant Get(QDataStream& s, int depth) {
    if (depth > kMaxDepth)
        Mismatch("value nested too deeply");
    quint8 tag = 0;
    s >> tag;
    if (s.status() != QDataStream::Ok)
        Mismatch("value cut short");
    vb::Variant v;
    switch (tag) {
    case tEmpty: break;
    case tNull: v = vb::Variant::Null(); break;
    case tInteger: { qint16 x = 0; s >> x; v = vb::Variant::Integer(x); break; }
    case tLong: { qint32 x = 0; s >> x; v = vb::Variant::Long(x); break; }
    case tSingle: { float x = 0; s >> x; v = vb::Variant(x); break; }
    case tDouble: { double x = 0; s >> x; v = vb::Variant(x); break; }
    case tCurrency: { qint64 x = 0; s >> x; v = vb::Variant(vb::Currency{x}); break; }
    case tDate: { double x = 0; s >> x; v = vb::Variant(vb::DateTime{x}); break; }
    case tString: { QByteArray b; s >> b; v = vb::Variant(b.toStdString()); break; }
    case tNothing: v = vb::Variant::Nothing(); break;
    case tError: { qint32 x = 0; s >> x; v = vb::Variant::ErrorValue(x); break; }
    case tBoolean: { bool x = false; s >> x; v = vb::Variant(x); break; }
    case tByte: { quint8 x = 0; s >> x; v = vb::Variant::Byte(x); break; }
    case tArray: {
        quint8 dims = 0;
        s >> dims;
        if (dims == 0 || dims > 60)
            Mismatch("array of a bad shape");
        std::vector<std::pair<int32_t, int32_t>> bounds;
        qint64 count = 1;
        for (int d = 0; d < dims; ++d) {
            qint32 lo = 0, hi = 0;
            s >> lo >> hi;
            const qint64 n = qint64(hi) - lo + 1;
            if (n < 0 || s.status() != QDataStream::Ok)
                Mismatch("array of a bad shape");
            count *= n;
            if (count > (qint64(1) << 24))
                Mismatch("array too large");
            bounds.emplace_back(lo, hi);
        }
        vb::Array a(bounds);
        for (vb::Variant& item : a.items())
            item = Get(s, depth + 1);
        v = vb::Variant(std::move(a));
        break;
    }
    case tDictionary: {
        quint32 n = 0;
        s >> n;
        const com::Ptr<trellis::Dictionary> d = trellis::Dictionary::New();
        for (quint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
            QByteArray key;
            s >> key;
            d->Set(key.toStdString(), Get(s, depth + 1));
        }
        v = vb::Variant(d);
        break;
    }
    default:
        Mismatch("value of an unknown type");
    }
    if (s.status() != QDataStream::Ok)
        Mismatch("value cut short");
    return v;
}

}  // namespace

QByteArray Encode(const vb::Variant& v) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_4);
    Put(s, v, 0);
    return out;
}

vb::Variant Decode(const QByteArray& bytes) {
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_4);
    vb::Variant v = Get(s, 0);
    if (!s.atEnd())
        Mismatch("trailing bytes after a value");
    return v;
}

}  // namespace win::wire
