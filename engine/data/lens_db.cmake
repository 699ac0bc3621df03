# The lens database: Lensfun's XML files as Debian installs them
# (liblensfun-data-v1), embedded unchanged and read in this order. Their
# licence and attribution are in THIRD_PARTY_NOTICES.md at the top of the tree.
# Debian's set has no mil-hasselblad.xml and no om-system.xml.
set(lensfun_dir /usr/share/lensfun/version_1)
set(lensfun_files
  6x6.xml actioncams.xml compact-canon.xml compact-casio.xml compact-fujifilm.xml
  compact-kodak.xml compact-konica-minolta.xml compact-leica.xml compact-nikon.xml
  compact-olympus.xml compact-panasonic.xml compact-pentax.xml compact-ricoh.xml
  compact-samsung.xml compact-sigma.xml compact-sony.xml contax.xml generic.xml
  mil-canon.xml mil-fujifilm.xml mil-leica.xml mil-nikon.xml mil-olympus.xml
  mil-panasonic.xml mil-pentax.xml mil-samsung.xml mil-samyang.xml mil-sigma.xml
  mil-sony.xml mil-tamron.xml mil-tokina.xml mil-zeiss.xml misc.xml rf-leica.xml
  slr-canon.xml slr-hasselblad.xml slr-konica-minolta.xml slr-leica.xml slr-nikon.xml
  slr-olympus.xml slr-panasonic.xml slr-pentax.xml slr-ricoh.xml slr-samsung.xml
  slr-samyang.xml slr-schneider.xml slr-sigma.xml slr-soligor.xml slr-sony.xml
  slr-tamron.xml slr-tokina.xml slr-ussr.xml slr-vivitar.xml slr-zeiss.xml)

set(lensfun_includes "")
set(lensfun_entries "")
foreach(name ${lensfun_files})
  if(NOT EXISTS ${lensfun_dir}/${name})
    message(FATAL_ERROR "${lensfun_dir}/${name} is missing: install liblensfun-data-v1")
  endif()
  string(MAKE_C_IDENTIFIER "lensfun_${name}" symbol)
  vornel_embed(vornel_engine_objects ${symbol} ${lensfun_dir}/${name})
  string(APPEND lensfun_includes "#include \"embedded/${symbol}.h\"\n")
  string(APPEND lensfun_entries "    {\"${name}\", embedded::${symbol}},\n")
endforeach()

file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/embedded/lensfun_files.cpp CONTENT [=[
#include "core/lens_db_files.h"

@lensfun_includes@
namespace vornel::lens_db {

std::span<const EmbeddedFile> embedded_files() {
  static constexpr EmbeddedFile files[] = {
@lensfun_entries@  };
  return files;
}

}  // namespace vornel::lens_db
]=] @ONLY)
target_sources(vornel_engine_objects PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/embedded/lensfun_files.cpp)
