/*
 * Builds the text of an XMP sidecar with a darktable editing history of any chosen length. The
 * history entries are put together first and then set into a fixed packet, along with the rating
 * and the number of steps.
 */
#include "darktable_sidecar.h"

namespace vornel::test {

// The rating is inserted without escaping, so it must be fit for an XML attribute as it is. With 0
// steps the sequence stays empty.
QByteArray darktableSidecar(const QByteArray &rating, int steps, int paramsLength) {
  QByteArray history;
  // The parameters of a step are one letter repeated: "a" for step 0, "b" for step 1 and "a" again
  // for step 26, so neighbouring entries differ.
  for (int i = 0; i < steps; ++i)
    history += "     <rdf:li darktable:num=\"" + QByteArray::number(i) +
               "\" darktable:operation=\"exposure\" darktable:enabled=\"1\" darktable:modversion=\"6\""
               " darktable:params=\"" +
               QByteArray(paramsLength, 'a' + char(i % 26)) +
               "\" darktable:multi_name=\"\" darktable:multi_priority=\"0\" darktable:blendop_version=\"13\""
               " darktable:blendop_params=\"gz11eJxjYGBgYAFiCQYYOOHEgAYY0QVwggZ7CAYAWGYHDw==\"/>\n";
  // history_end is the number of entries, one more than the last num: 3 steps are numbered 0 to 2
  // and end at 3.
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 4.4.0-Exiv2\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"\n"
         "    xmlns:darktable=\"http://darktable.sf.net/\"\n"
         "   exif:DateTimeOriginal=\"2023:05:01 10:11:12\"\n"
         "   xmp:Rating=\"" +
         rating +
         "\"\n"
         "   xmpMM:DerivedFrom=\"DSC_0001.NEF\"\n"
         "   darktable:xmp_version=\"5\"\n"
         "   darktable:history_end=\"" +
         QByteArray::number(steps) +
         "\">\n"
         "   <darktable:history>\n    <rdf:Seq>\n" +
         history +
         "    </rdf:Seq>\n   </darktable:history>\n"
         "  </rdf:Description>\n"
         " </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>\n";
}

}  // namespace vornel::test
