#pragma once
// The maker's contact details and the program's version, shown in the caption, the web
// label and the about box. The web and mail addresses come from the build configuration
// (CMake cache variables PELMORA_MAKER_WEB and PELMORA_MAKER_MAIL).

namespace pel::maker {

inline constexpr char kName[] = "Tarvex";
inline constexpr char kWebAddress[] = PELMORA_MAKER_WEB;
inline constexpr char kMailAddress[] = PELMORA_MAKER_MAIL;
inline constexpr char kVersion[] = "10/2020";

}  // namespace pel::maker
