/*
 * Answers every question about file extensions from a single set of tables that is built once and
 * stays constant. The set accessors hand out references into it, and the queries lower-case their
 * argument before looking it up.
 */
#include "photos/library_formats.h"

namespace vornel::library::LibraryFormats {

namespace {

// Keys must be lower case, because the queries look up nothing else.
struct Tables {
  QSet<QString> raw{"dng", "arw", "cr3", "nef", "raf"};
  QSet<QString> jpeg{"jpg", "jpeg"};
  QSet<QString> other{"png", "webp", "heic", "heif"};
  // Members initialise in declaration order, so this must stay below the three sets it joins; an
  // extension added to one of them is then supported automatically.
  QSet<QString> all = raw + jpeg + other;
  QHash<QString, QString> unsupportedRaw{
      {"cr2", "Canon CR2"},      {"crw", "Canon CRW"},      {"nrw", "Nikon NRW"},     {"orf", "Olympus ORF"},
      {"rw2", "Panasonic RW2"},  {"raw", "Panasonic RAW"},  {"pef", "Pentax PEF"},    {"srw", "Samsung SRW"},
      {"sr2", "Sony SR2"},       {"srf", "Sony SRF"},       {"arq", "Sony ARQ"},      {"x3f", "Sigma X3F"},
      {"3fr", "Hasselblad 3FR"}, {"fff", "Hasselblad FFF"}, {"iiq", "Phase One IIQ"}, {"gpr", "GoPro GPR"},
      {"dcr", "Kodak DCR"},      {"kdc", "Kodak KDC"},      {"mrw", "Minolta MRW"},   {"mos", "Leaf MOS"},
      {"erf", "Epson ERF"},      {"rwl", "Leica RWL"},
  };
  QHash<QString, QString> unsupportedOther{
      {"tif", "TIFF"}, {"tiff", "TIFF"}, {"gif", "GIF"}, {"bmp", "BMP"}, {"psd", "Photoshop PSD"},
  };
};

// Built on first use from whichever thread asks first; a function-local
// static makes that construction safe when several threads race to it.
const Tables &tables() {
  static const Tables instance;
  return instance;
}

}  // namespace

// The references point into the static instance, so callers may keep them without copying.
const QSet<QString> &raw() { return tables().raw; }
const QSet<QString> &jpeg() { return tables().jpeg; }
const QSet<QString> &other() { return tables().other; }
const QSet<QString> &all() { return tables().all; }

bool isRaw(QStringView ext) { return raw().contains(ext.toString().toLower()); }

bool isSupported(QStringView ext) { return all().contains(ext.toString().toLower()); }

// "TIF" becomes "tif", misses the RAW table and gives "TIFF" from the second; "nef" is in neither
// and gives nothing.
std::optional<QString> unsupportedName(QStringView ext) {
  const QString key = ext.toString().toLower();
  if (const auto found = tables().unsupportedRaw.constFind(key); found != tables().unsupportedRaw.cend()) return *found;
  if (const auto found = tables().unsupportedOther.constFind(key); found != tables().unsupportedOther.cend())
    return *found;
  return std::nullopt;
}

// Consults the RAW table alone: "cr2" is true, while "tif" and an unknown extension are both
// false.
bool isUnsupportedRaw(QStringView ext) { return tables().unsupportedRaw.contains(ext.toString().toLower()); }

}  // namespace vornel::library::LibraryFormats
