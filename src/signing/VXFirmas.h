#pragma once
// The signers' certificates of a signed document: which of them are signers, how they are
// named and described, exporting one to a file and checking that a root certificate chosen
// by the user issued it.
//
// Certificates are passed as their DER bytes, exactly as the signed message carried them.
// Every text returned here is UTF-8 (certificate names are Unicode; they meet people, not
// document text). Nothing here throws: bytes that are no certificate give empty names.
#include <optional>
#include <string>

namespace pel {

// True when the key is one made for signing (RSA, RSA-PSS, DSA, elliptic-curve or EdDSA),
// the subject's common name is not empty and it mentions neither "(AUTENTICACI" nor
// "FNMT": authentication certificates and the issuer's own certificates get no button.
bool IsSignerCertificate(const std::string& der);
// The subject's first common name and organisation, as carried (not trimmed).
std::string SubjectCommonName(const std::string& der);
std::string SubjectOrganization(const std::string& der);
// For a signing key: the common name trimmed, without a final " -" and a leading
// "NOMBRE " ("NOMBRE APELLIDOS NOMBRE - NIF 00000000T -" -> "APELLIDOS NOMBRE - NIF
// 00000000T"). Otherwise "Certificado raíz de " and the subject's organisation.
std::string CertificateDisplayName(const std::string& der);
// Issuer organisation and common name joined by " - "; the Spanish electronic identity
// card's issuers (a common name containing " DNIE ") read "DNI electrónico \"CN\"".
std::string IssuerDescription(const std::string& der);
// The serial number's bytes as carried (the INTEGER's content octets), upper-case
// hexadecimal, two digits per byte.
std::string SerialText(const std::string& der);
// Who issued it, to whom, the serial and the validity bounds in local time with the
// user's short date and long time formats; with the heading that introduces it as the
// signing certificate of the document.
std::string CertificateDescription(const std::string& der, bool withHeading);
// The bytes of a certificate file the user chose (a root, a bundle of roots), read whole up
// to 16 MB; empty with `error` set (the system's reason) when it cannot be read.
std::string ReadCertificateFileBytes(const std::string& path, std::string& error);

// ---- Checking a certificate against a root certificate.

enum class ValidationOutcome {
  Correct,    // the root's key verifies the certificate's signature
  Incorrect,  // it does not
  RootError,  // the root file could not be read as a certificate or its key used
};
struct TValidation {
  ValidationOutcome outcome = ValidationOutcome::RootError;
  std::string error;  // RootError only: what went wrong, for people (UTF-8)
};
// Reads `rootBytes` as an X.509 certificate (DER or PEM) and checks the signature of the
// certificate `der` with its public key: the signature only, no dates, revocation or
// longer chain.
TValidation ValidateAgainstRoot(const std::string& der, const std::string& rootBytes);
// The same with the root read from a file (path in the file system's encoding); a file
// that cannot be read is a RootError with the system's reason.
TValidation ValidateAgainstRootFile(const std::string& der, const std::string& rootPath);
// Why the file cannot serve as a root certificate; empty when it can.
std::string RootFileError(const std::string& rootPath);

// The texts shown for each outcome, and the titles of the warning boxes.
inline constexpr const char* kNegativeValidationTitle = "VERIFICACION NEGATIVA";
inline constexpr const char* kRootErrorTitle = "ERROR EN EL CERTIFICADO RAIZ";
std::string ValidationText(const std::string& der, const TValidation& validation);

// ---- The two commands of a signature button, with their questions and file dialogs.

// The file dialogs the commands need, so that the window supplies real ones and tests
// answer without a person. Filters use the "Description|*.A;*.B|..." form. Paths are in
// the file system's encoding; nothing means the user cancelled.
class CertificateFileDialogs {
 public:
  virtual ~CertificateFileDialogs() = default;
  virtual std::optional<std::string> ChooseSaveFile(const std::string& filter, const std::string& defaultExtension,
                                                    const std::string& proposedName) = 0;
  virtual std::optional<std::string> ChooseOpenFile(const std::string& title, const std::string& filter) = 0;
};

inline constexpr const char* kExportTitle = "Exportar certificado de firma";
inline constexpr const char* kValidateTitle = "Verificar autenticidad de la firma";
inline constexpr const char* kExportFilter =
    "Certificados digitales (*.PFX)|*.PFX|Certificados digitales (*.P12)|*.P12";
inline constexpr const char* kRootFilter =
    "Certificados digitales (*.PFX, *.P12, *.CER, *.DER)|*.PFX;*.P12;*.CER;*.DER";
std::string ExportQuestionText(const std::string& der);
std::string ValidationQuestionText(const std::string& der);
// The file name proposed for an export: the subject's common name and ".P12", with path
// separators replaced so that the name cannot point into another folder.
std::string ProposedExportName(const std::string& der);

// Asks, lets the user choose a file and writes the DER bytes to it (no private key is
// ever involved); says so on success, or why not. Nothing happens for null.
void ExportCertificate(const std::string* der, CertificateFileDialogs& dialogs);
// Asks, lets the user choose the issuer's root certificate and shows the outcome. True
// only for a positive validation.
bool ValidateCertificate(const std::string& der, CertificateFileDialogs& dialogs);

}  // namespace pel
