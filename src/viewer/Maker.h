#pragma once
// The maker's contact details and the program's version, shown in the caption, the web
// label and the about box. Change them here and nowhere else.

namespace pel::maker {

inline constexpr char kName[] = "Tarvex";
inline constexpr char kWebAddress[] = "www.tarvex.com";
inline constexpr char kMailAddress[] = "info@tarvex.com";
inline constexpr char kVersion[] = "10/2020";

}  // namespace pel::maker
