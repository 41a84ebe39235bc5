#pragma once
// The values that travel over the local service channel: a small binary form
// of vb::Variant. Empty, Null, Boolean, the numbers, Currency, Date, String,
// error values (Missing among them), arrays of any shape, Nothing and
// dictionaries (as their key/value pairs, rebuilt as a new Trellis.Dictionary
// on the other side). Any other object cannot leave its process: encoding
// one raises 13 (type mismatch).
#include <QByteArray>

#include "platform/vb/variant.h"

namespace win::wire {

QByteArray Encode(const vb::Variant& v);
// Raises 13 on a malformed form.
vb::Variant Decode(const QByteArray& bytes);

}  // namespace win::wire
