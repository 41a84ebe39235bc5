#pragma once
// Simple values in JSON, for the layout files and the saved schemes of the
// maker's controls: Empty, Null, Boolean, numbers, Currency, Date and text
// keep their type; objects and arrays are not kept (read back as Empty).
#include <QJsonValue>

#include "platform/vb/variant.h"

namespace trellis { class Dictionary; }

namespace ui::small {

QJsonValue VariantToJson(const vb::Variant& v);
vb::Variant VariantFromJson(const QJsonValue& j);

// A dictionary's entries in their order, as [key, value] pairs.
QJsonValue DictionaryToJson(const trellis::Dictionary& d);
// Adds the pairs to d; false when the value is no such list.
bool DictionaryFromJson(const QJsonValue& j, trellis::Dictionary& d);

}  // namespace ui::small
