/*
 * Reads the DER certificates a signed message carried and turns them into names and descriptions
 * for people. It decides which of them get a signature button, checks a certificate's signature
 * with the key of a root the user chose, and runs the two button commands. Every public function
 * parses its bytes anew and keeps nothing between calls, so an unreadable certificate yields empty
 * texts. Validation runs ValidationQuestionText, a file dialog, then ValidateAgainstRootFile
 * (ReadCertificateFileBytes, LoadRoot, X509_verify), then ValidationText; export asks, proposes a
 * name through ProposedExportName and writes the bytes.
 */
#include "signing/VXFirmas.h"

#include <openssl/asn1.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

#include "signing/OpenSslSupport.h"
#include "support/DateTimeText.h"
#include "support/Encoding.h"
#include "support/Messages.h"
#include "support/Numbers.h"
#include "support/UserLocale.h"

namespace pel {
namespace {

std::string Trimmed(std::string_view s) { return std::string(TrimBlanks(s)); }


// The first entry `nid` of a name, as UTF-8.
std::string NameEntry(X509_NAME* name, int nid) {
  // Only the first entry of that kind is used, since the search starts after index -1; a missing
  // name, a missing entry or a failed conversion gives empty text.
  if (!name) return {};
  const int index = X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) return {};
  ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
  unsigned char* utf8 = nullptr;
  // ASN1_STRING_to_UTF8 allocates a UTF-8 copy whatever the stored string type is; it is copied
  // out and freed below.
  const int length = ASN1_STRING_to_UTF8(&utf8, data);
  if (length < 0) return {};
  std::string text(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length));
  OPENSSL_free(utf8);
  return text;
}

// A certificate whose public key cannot be read, or is of a kind not listed, has no signing key;
// CertificateDisplayName then names it as a root.
bool HasSigningKey(X509* cert) {
  EVP_PKEY* key = X509_get0_pubkey(cert);
  if (!key) return false;
  switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA:
    case EVP_PKEY_RSA_PSS:
    case EVP_PKEY_DSA:
    case EVP_PKEY_EC:
    case EVP_PKEY_ED25519:
    case EVP_PKEY_ED448: return true;
    default: return false;
  }
}

// A validity bound in local time, as the platform writes a date and time for people.
std::string DateTimeText(const ASN1_TIME* time) {
  std::tm utc{};
  // ASN1_TIME_to_tm fills in the bound as UTC. timegm turns it into seconds so that localtime_r
  // can shift it to the machine's zone, falling back to the UTC fields when that fails. Example:
  // 2030-01-01 00:00:00 UTC reads 01:00:00 in a zone one hour ahead.
  if (!time || ASN1_TIME_to_tm(time, &utc) != 1) return {};
  const std::time_t seconds = timegm(&utc);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) local = utc;
  DateTimeParts parts;
  parts.year = local.tm_year + 1900;
  parts.month = local.tm_mon + 1;
  parts.day = local.tm_mday;
  parts.hour = local.tm_hour;
  parts.minute = local.tm_min;
  parts.second = std::min(local.tm_sec, 59);  // a leap second shows as the one before
  // tm_wday counts from Sunday as 0, so Sunday becomes 1 and Saturday 7.
  parts.dayOfWeek = local.tm_wday + 1;
  const UserLocale& loc = CurrentLocale();
  return Cp1252ToUtf8(FormatDateTimeParts(loc.shortDateFormat, parts) + " " +
                      FormatDateTimeParts(loc.timeFormat, parts));
}


}  // namespace

bool IsSignerCertificate(const std::string& der) {
  ossl::ErrorScope errors;
  ossl::X509Ptr cert = ossl::ParseDer(der);
  // Unreadable bytes and keys of other kinds return false before the name is read; the two
  // substring tests are case-sensitive.
  if (!cert || !HasSigningKey(cert.get())) return false;
  const std::string cn = NameEntry(X509_get_subject_name(cert.get()), NID_commonName);
  return !cn.empty() && cn.find("(AUTENTICACI") == std::string::npos && cn.find("FNMT") == std::string::npos;
}

std::string SubjectCommonName(const std::string& der) {
  ossl::ErrorScope errors;
  ossl::X509Ptr cert = ossl::ParseDer(der);
  return cert ? NameEntry(X509_get_subject_name(cert.get()), NID_commonName) : std::string();
}

std::string SubjectOrganization(const std::string& der) {
  ossl::ErrorScope errors;
  ossl::X509Ptr cert = ossl::ParseDer(der);
  return cert ? NameEntry(X509_get_subject_name(cert.get()), NID_organizationName) : std::string();
}

std::string CertificateDisplayName(const std::string& der) {
  ossl::ErrorScope errors;
  ossl::X509Ptr cert = ossl::ParseDer(der);
  if (!cert) return {};
  X509_NAME* subject = X509_get_subject_name(cert.get());
  // A certificate without a signing key is named by its organisation; an empty organisation still
  // gives the prefix alone.
  if (!HasSigningKey(cert.get()))
    return "Certificado raíz de " + NoTr(Trimmed(NameEntry(subject, NID_organizationName)));
  std::string name = Trimmed(NameEntry(subject, NID_commonName));
  // Trimming comes first, so a common name ending in " - " also loses its dash. The " -" is
  // removed once, and the prefix only at the very start: "NOMBRE X -" gives "X".
  if (name.ends_with(" -")) name.resize(name.size() - 2);
  if (name.starts_with("NOMBRE ")) name.erase(0, 7);
  return name;
}

std::string IssuerDescription(const std::string& der) {
  ossl::ErrorScope errors;
  ossl::X509Ptr cert = ossl::ParseDer(der);
  if (!cert) return {};
  X509_NAME* issuer = X509_get_issuer_name(cert.get());
  const std::string cn = Trimmed(NameEntry(issuer, NID_commonName));
  // The DNIE case is decided before the organisation is read. Otherwise organisation "O1" and
  // common name "CA1" give "O1 - CA1"; when either is empty the separator is left out.
  if (cn.find(" DNIE ") != std::string::npos) return "DNI electrónico \"" + NoTr(cn) + "\"";
  const std::string o = Trimmed(NameEntry(issuer, NID_organizationName));
  return o + (!o.empty() && !cn.empty() ? " - " : "") + cn;
}

std::string SerialText(const std::string& der) {
  ossl::ErrorScope errors;
  ossl::X509Ptr cert = ossl::ParseDer(der);
  if (!cert) return {};
  unsigned char* encoded = nullptr;
  // i2d_ASN1_INTEGER allocates the whole encoding, tag and length included, into encoded; a result
  // of 0 or less gives an empty text.
  const int length = i2d_ASN1_INTEGER(X509_get_serialNumber(cert.get()), &encoded);
  if (length <= 0) return {};
  // The INTEGER's content octets, as carried: a leading zero byte that keeps a serial
  // positive is part of it, as certificate viewers show it.
  const unsigned char* p = encoded;
  long contentLength = 0;
  int tag = 0, xclass = 0;
  std::string hex;
  // ASN1_get_object skips the tag and length, leaves p at the content, and sets bit 0x80 of its
  // result on error, in which case the text stays empty. Example: serial 128 encodes as 02 02 00
  // 80 and reads "0080".
  if (!(ASN1_get_object(&p, &contentLength, &tag, &xclass, length) & 0x80)) {
    static const char digits[] = "0123456789ABCDEF";
    for (long i = 0; i < contentLength; ++i) {
      hex += digits[p[i] >> 4];
      hex += digits[p[i] & 15];
    }
  }
  // The buffer is freed on both paths, after the last read through p, which points inside it.
  OPENSSL_free(encoded);
  return hex;
}

std::string CertificateDescription(const std::string& der, bool withHeading) {
  std::string from, to;
  {
    ossl::ErrorScope errors;
    ossl::X509Ptr cert = ossl::ParseDer(der);
    if (cert) {
      from = DateTimeText(X509_get0_notBefore(cert.get()));
      to = DateTimeText(X509_get0_notAfter(cert.get()));
    }
  }
  const std::string body = " - Emitido por: \"" + NoTr(IssuerDescription(der)) + "\".\n - A nombre de: \"" +
                           NoTr(CertificateDisplayName(der)) + "\".\n - Con número de serie: \"" +
                           NoTr(SerialText(der)) + "\".\n - Válido desde: " + NoTr(from) +
                           "\n - Válido hasta: " + NoTr(to);
  if (!withHeading) return body;
  return "Documento firmado digitalmente mediante el siguiente \"Certificado de Firma Digital\":\n\n" + body;
}

// ---- validation --------------------------------------------------------------------

namespace {

// The root certificate of `rootBytes` (DER or PEM) with a usable public key; null with
// `error` set otherwise.
ossl::X509Ptr LoadRoot(const std::string& rootBytes, std::string& error) {
  ossl::X509Ptr root = ossl::ParseDer(rootBytes);
  if (!root) {
    // The failed DER attempt's errors are dropped before PEM is tried.
    ERR_clear_error();
    // BIO_new_mem_buf takes an int, so input over INT32_MAX bytes is read only up to that length;
    // only the first PEM certificate is used.
    ossl::BioPtr bio(BIO_new_mem_buf(rootBytes.data(), static_cast<int>(std::min<size_t>(rootBytes.size(), INT32_MAX))));
    if (bio) root.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  }
  if (!root) {
    error = "El fichero no contiene un certificado X.509 (DER o PEM).";
    return nullptr;
  }
  // A certificate whose key cannot be decoded gives null here; the OpenSSL reason, when there is
  // one, is added in parentheses.
  if (!X509_get0_pubkey(root.get())) {
    const std::string reason = ossl::LastErrorText();
    error = "No se puede leer la clave pública del certificado raiz" + (reason.empty() ? "." : " (" + NoTr(reason) + ").");
    return nullptr;
  }
  return root;
}

}  // namespace

TValidation ValidateAgainstRoot(const std::string& der, const std::string& rootBytes) {
  ossl::ErrorScope errors;
  TValidation result;
  // The outcome stays RootError until the verification below runs; a root that fails to load
  // leaves its reason in result.error.
  ossl::X509Ptr root = LoadRoot(rootBytes, result.error);
  if (!root) return result;
  ossl::X509Ptr cert = ossl::ParseDer(der);
  // An unreadable signing certificate is also reported as RootError, with its own text.
  if (!cert) {
    result.error = "El certificado de firma del documento no se puede leer.";
    return result;
  }
  // A key of another kind than the one that made the signature did not make it either.
  result.outcome = X509_verify(cert.get(), X509_get0_pubkey(root.get())) == 1 ? ValidationOutcome::Correct
                                                                               : ValidationOutcome::Incorrect;
  return result;
}

TValidation ValidateAgainstRootFile(const std::string& der, const std::string& rootPath) {
  std::string error;
  const std::string bytes = ReadCertificateFileBytes(rootPath, error);
  // A read failure never reaches LoadRoot; the system's reason becomes the RootError text.
  if (!error.empty()) {
    TValidation result;
    result.error = error;
    return result;
  }
  return ValidateAgainstRoot(der, bytes);
}

std::string RootFileError(const std::string& rootPath) {
  ossl::ErrorScope errors;
  std::string error;
  const std::string bytes = ReadCertificateFileBytes(rootPath, error);
  // LoadRoot's certificate is discarded at once; only the error it sets matters.
  if (error.empty()) LoadRoot(bytes, error);
  return error;
}

std::string ValidationText(const std::string& der, const TValidation& validation) {
  // RootError, and any value outside the enum, falls through to the text after the switch, which
  // ends with the stored error.
  switch (validation.outcome) {
    case ValidationOutcome::Correct:
      return "Validación CORRECTA\n\nEl certificado digital a nombre de \"" + NoTr(CertificateDisplayName(der)) +
             "\" fue realmente emitido por \"" + NoTr(IssuerDescription(der)) +
             "\".\n\nNOTA: Puede exportar el certificado usado y comprobar su autenticidad por otros medios si lo "
             "cree necesario.";
    case ValidationOutcome::Incorrect:
      return "¡¡ Validación INCORRECTA !!\n\nEl certificado digital a nombre de \"" + NoTr(CertificateDisplayName(der)) +
             "\" NO FUE realmente emitido por \"" + NoTr(IssuerDescription(der)) +
             "\".\n\nNOTA: Algunas administraciones pueden actuar como varias entidades emisoras distintas en "
             "función del uso al que esté destinado el certificado de firma (por ejemplo, la FNMT tiene un "
             "certificado raiz para emitir los certificados a particulares, pero puede tener otros para "
             "certificados de otra naturaleza) por lo que cabe la posibilidad de que el certificado raiz utilizado "
             "no sea el correcto y que la firma sea autentica.\n\nConsulte con la entidad emisora para descartar "
             "esta posibilidad.";
    case ValidationOutcome::RootError:
      break;
  }
  return "El fichero proporcionado como certificado raiz NO es válido, por lo que no se ha podido comprobar la "
         "autenticidad de la firma, ni positiva ni negativamente.\n\nError: " +
         NoTr(validation.error);
}

// ---- the button commands -------------------------------------------------------------

std::string ExportQuestionText(const std::string& der) {
  // Where the original sends people to the desktop's viewer of .P7B files, this platform
  // has none: the command line checks the signatures instead.
  return "Esta opción exporta a fichero el certificado de firma digital elegido, correspondiente a la firma de \"" +
         NoTr(CertificateDisplayName(der)) +
         "\" para que pueda ser verificado de forma independiente con la entidad emisora \"" +
         NoTr(IssuerDescription(der)) +
         "\" en caso de requerirse.\n\nEl certificado exportado NO ES VÁLIDO para firmar, solo contiene la "
         "información necesaria para la validación de su autenticidad.\n\nEs posible confirmar la validez del "
         "documento y su firma sin necesidad de exportarlo: la orden \"vxg verify\" seguida del nombre del "
         "documento comprueba las firmas que contiene y las muestra.\n\n¿ Exportamos el certificado ?";
}

std::string ValidationQuestionText(const std::string& der) {
  return "Verificar la autenticidad de una firma consiste en asegurarse de que el certificado de firma digital "
         "utilizado realmente fue emitido por quien dice estarlo, en este caso \"" +
         NoTr(IssuerDescription(der)) +
         "\".\n\nEl que el fichero esté correctamente firmado usando ese certificado YA está asegurado: no se "
         "mostraría la firma si no estuviese todo correcto.\n\nSi quiere una confirmación externa de que el "
         "fichero está correctamente firmado, ejecute la orden \"vxg verify\" seguida del nombre del fichero: "
         "comprobará de nuevo las firmas y mostrará los datos de las firmas digitales contenidas en el "
         "fichero.\n\nPara hacer esta comprobación, se necesita el \"Certificado raiz\" del emisor, un fichero "
         ".CER que podrá obtener en la página web de la entidad emisora, y con el que todos los certificados que "
         "emite estan internamente firmados.\n\nSi aun no tiene ese fichero con el certificado raiz, deberá "
         "obtenerlo previamente.\n\nPor ejemplo: El certificado raiz de la FNMT se encuentra en su pagina web, "
         "lo puede buscar en google por \"FNMT certificado raiz\" o bien en su página web "
         "(https://www.sede.fnmt.gob.es/descargas/certificados-raiz-de-la-fnmt).\n\n¿ Continuamos (necesitará "
         "el certificado raiz) ?";
}

std::string ProposedExportName(const std::string& der) {
  // The common name is used untrimmed. Example: "A/B" proposes "A_B.P12", and an empty name
  // proposes ".P12".
  std::string name = SubjectCommonName(der);
  for (char& c : name)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  return name + ".P12";
}

void ExportCertificate(const std::string* der, CertificateFileDialogs& dialogs) {
  if (!der) return;
  if (!Messages().AskTitledYesNo(kExportTitle, ExportQuestionText(*der), true)) return;
  const std::optional<std::string> path = dialogs.ChooseSaveFile(kExportFilter, ".P12", ProposedExportName(*der));
  // A cancel (no value) and an empty path both end the command without a message.
  if (!path || path->empty()) return;
  // trunc replaces an existing file. The stream is checked after the write and again after close,
  // so a failure to open, write or flush reaches the warning.
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  if (out) out.write(der->data(), static_cast<std::streamsize>(der->size()));
  if (out) out.close();
  if (!out) {
    // errno is read at once, before building and showing the warning can change it.
    const int err = errno;
    ShowWarning("Error al grabar", "No se ha podido grabar el certificado en el fichero \"" + NoTr(*path) +
                                       "\".\n\nError: " + NoTr(std::strerror(err)));
    return;
  }
  ShowMessage("Certificado grabado con éxito.");
}

bool ValidateCertificate(const std::string& der, CertificateFileDialogs& dialogs) {
  if (!Messages().AskTitledYesNo(kValidateTitle, ValidationQuestionText(der), true)) return false;
  const std::optional<std::string> path =
      dialogs.ChooseOpenFile("Leer certificado raiz de " + NoTr(IssuerDescription(der)), kRootFilter);
  if (!path || path->empty()) return false;
  const TValidation validation = ValidateAgainstRootFile(der, *path);
  // Only Correct returns true; a negative result and a root problem differ in the warning's title
  // and text.
  switch (validation.outcome) {
    case ValidationOutcome::Correct: ShowMessage(ValidationText(der, validation)); return true;
    case ValidationOutcome::Incorrect: ShowWarning(kNegativeValidationTitle, ValidationText(der, validation)); return false;
    case ValidationOutcome::RootError: ShowWarning(kRootErrorTitle, ValidationText(der, validation)); return false;
  }
  return false;
}

std::string ReadCertificateFileBytes(const std::string& path, std::string& error) {
  // Binary mode keeps the DER bytes unchanged; a failure to open gives the system's reason and no
  // bytes.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = std::strerror(errno);
    return {};
  }
  std::string bytes;
  char buffer[1 << 14];
  for (;;) {
    // Reads in 16 KiB blocks until a short block (end of file or an error) or until more than 16
    // MiB is held, so the text returned can go at most one block past that limit. Example: a
    // 40000-byte file reads 16384, 16384 and 7232 bytes and stops.
    const size_t n = std::fread(buffer, 1, sizeof buffer, f);
    bytes.append(buffer, n);
    // A bundle of every root of a system is well under this; anything larger is no
    // certificate file.
    if (n < sizeof buffer || bytes.size() > (size_t{16} << 20)) break;
  }
  // ferror tells a read error apart from the end of the file; errno is kept before fclose can
  // change it.
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) {
    error = std::strerror(err);
    return {};
  }
  return bytes;
}

}  // namespace pel
