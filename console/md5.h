#pragma once
// The MD5 message digest (RFC 1321) of a text, as 32 upper-case hexadecimal
// digits. The message is one byte per character: the low eight bits of each
// UTF-16 code unit, so a text of characters below 256 digests as its
// single-byte form.
#include <string>
#include <string_view>

namespace console::MD5 {

std::string MD5String(std::string_view text);

}  // namespace console::MD5
