#pragma once
// The signature fields of a document: top-level groups named as blocks "Firma_Digital_1"
// to "Firma_Digital_3" on any sheet, whose text reads "DOCUMENTO ELECTRÓNICO FIRMADO
// DIGITALMENTE." until the document is opened signed. The signed message names the signer
// of each field in its signed attributes ("1:NOMBRE APELLIDOS...").
#include <string>
#include <vector>

namespace pel {

class TGPagina;

// For each text of the form d + ":" + name with d "1", "2" or "3" (a leading "NOMBRE " is
// dropped from the name), writes "Documento electrónico firmado digitalmente por", a line
// break and the name into the texts of every top-level group whose block name is exactly
// "Firma_Digital_" + d, on every sheet. Other texts are skipped; a field without its
// group changes nothing. `signerTexts` are Windows-1252 bytes. Never throws: a text whose
// replacement fails is skipped. The texts change in memory only.
//
// Loading a file runs nothing (file managers preview every file that arrives), so this is
// a plain replacement: no expression block of the fields is evaluated here, and the name,
// which comes from the signed message, is data that no later evaluation may take for an
// expression: its braces and brackets are written as parentheses.
void FillSignatureFields(TGPagina& document, const std::vector<std::string>& signerTexts);

}  // namespace pel
