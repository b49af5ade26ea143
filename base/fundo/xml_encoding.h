#pragma once

// The encoding the XML parser reads a file's bytes in, found as it finds it: a byte order mark
// of UTF-32 or UTF-16 (either order), or a first '<' written in one of them, or else a
// declaration naming Latin-1 ("ISO-8859-1" or "latin1"); anything else is UTF-8. For a reader
// that walks a file's markup itself and hands parts of it to the parser, which must see the same
// text as a reading of the whole file would.
//
//   std::string decoded;
//   std::string_view text = bytes;
//   if (fundo::xml_decode_to_utf8(bytes, decoded)) text = decoded;

#include <string>
#include <string_view>

namespace fundo {

// False when the parser reads the bytes as UTF-8 (utf8 is left alone); otherwise utf8 becomes
// the bytes decoded as the parser decodes them, byte order mark included and units that are no
// character (a lone surrogate, a trailing odd byte) dropped.
bool xml_decode_to_utf8(std::string_view bytes, std::string& utf8);

// The bytes an XML name starts with (letters, "_" and ":") and goes on with (digits, "-" and "."
// too), as the parser scans names; every byte beyond ASCII counts as part of a name.
bool is_xml_name_start(unsigned char c);
bool is_xml_name_char(unsigned char c);

} // namespace fundo
