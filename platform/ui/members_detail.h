#pragma once
// Private helpers for the member tables of forms and controls: one get and
// one let entry per property. Included by .cpp files only.
#include "platform/com/object.h"

#define UI_PROP_INT(Cls, Name)                                                                  \
    {#Name, com::PropGet, [](Cls& c, com::Args&) -> com::Variant { return c.Name(); }},         \
    {#Name, com::PropLet, [](Cls& c, com::Args& a) -> com::Variant { c.Name(a.Value().ToLong()); return {}; }}
#define UI_PROP_BOOL(Cls, Name)                                                                 \
    {#Name, com::PropGet, [](Cls& c, com::Args&) -> com::Variant { return c.Name(); }},         \
    {#Name, com::PropLet, [](Cls& c, com::Args& a) -> com::Variant { c.Name(a.Value().ToBool()); return {}; }}
#define UI_PROP_STR(Cls, Name)                                                                  \
    {#Name, com::PropGet, [](Cls& c, com::Args&) -> com::Variant { return c.Name(); }},         \
    {#Name, com::PropLet, [](Cls& c, com::Args& a) -> com::Variant { c.Name(a.Value().ToString()); return {}; }}
#define UI_PROP_DBL(Cls, Name)                                                                  \
    {#Name, com::PropGet, [](Cls& c, com::Args&) -> com::Variant { return c.Name(); }},         \
    {#Name, com::PropLet, [](Cls& c, com::Args& a) -> com::Variant { c.Name(a.Value().ToDouble()); return {}; }}
#define UI_METHOD0(Cls, Name) \
    {#Name, com::Method, [](Cls& c, com::Args&) -> com::Variant { c.Name(); return {}; }}
