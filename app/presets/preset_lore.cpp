/*
 * Answers a preset name with one sentence about its look. The name is first looked up in a fixed
 * table, and only a name the table lacks is sorted into a category, each of which has one general
 * sentence. A name without a category ends at the sentence for the neutral develop, so the caller
 * gets a text for every name.
 */
#include "presets/preset_lore.h"

#include "kit/badges.h"

namespace vornel::presets::PresetLore {

// The table is built on the first call and shared by reference from then on; C++ makes that first
// build happen once even when threads race for it. Keys are matched character for character, so
// "digicam" does not find "Digicam", and a preset renamed elsewhere needs its key changed here
// too.
const QHash<QString, QString> &provenance() {
  static const QHash<QString, QString> lines{
      {QStringLiteral("Digicam"),
       QStringLiteral("Punchy cool colour, crisp sharpening and coloured noise — a 2000s CCD compact.")},
      {QStringLiteral("Golden Hour"),
       QStringLiteral("Glowing amber highlights, open shadows and subdued blues — warm late light.")},
      {QStringLiteral("Amber Archive"),
       QStringLiteral("Amber highlights, faded blacks and muted cool colour — a warm archival print.")},
      {QStringLiteral("Vivid Slide"),
       QStringLiteral("Dense blacks, bright highlights and saturated colour — a bold slide-film look.")},
      {QStringLiteral("Blue Hour"),
       QStringLiteral("Deep cobalt blues, violet shadows and subdued warmth — a twilight grade.")},
      {QStringLiteral("Flash Night"),
       QStringLiteral("Punchy direct-flash contrast, cool dark surroundings and warm skin — after-dark and on.")},
      {QStringLiteral("Neon Night"),
       QStringLiteral("Cyan shadows, magenta midtones and electric blues — a city-after-dark grade.")},
      {QStringLiteral("Soft Print"),
       QStringLiteral("Creamy highlights, lifted blacks and softened detail — a warm photo print.")},
      {QStringLiteral("Clean Everyday"),
       QStringLiteral("Near-neutral lift with no strong colour cast — a dependable one-tap grade.")},
      {QStringLiteral("Quiet Cinema"),
       QStringLiteral("Soft contrast, rolled highlights and subtle cool-warm separation.")},
      {QStringLiteral("Deep Negative"),
       QStringLiteral("Dense shadows, cool cyan-green lows and warm highlights — a colour negative.")},
      {QStringLiteral("Teal Dusk"),
       QStringLiteral("Cool teal shadows, restrained colour and warm highlights — a dusk grade.")},
      {QStringLiteral("Bleach Bypass"),
       QStringLiteral("Hard contrast, metallic highlights and heavily reduced colour — silver retention.")},
      {QStringLiteral("High Key"),
       QStringLiteral("Lifted exposure, open shadows and clean whites — a bright neutral look.")},
      {QStringLiteral("Natural Portrait"),
       QStringLiteral("Balanced colour, controlled warm tones and gentle detail — a neutral portrait base.")},
      {QStringLiteral("Verdant"),
       QStringLiteral("Separated foliage greens, deeper skies and atmospheric clarity — built for landscape.")},
      {QStringLiteral("Overcast Lift"),
       QStringLiteral("Warmer midtones, cleaner whites and moderate dehaze — dimension for grey light.")},
      {QStringLiteral("B&W Film"),
       QStringLiteral("Luminous skin, darker skies and rich blacks with pronounced organic grain.")},
      {QStringLiteral("Hard Mono"),
       QStringLiteral("Crushed blacks, blown highlights and coarse grain — a pushed monochrome look.")},
      {QStringLiteral("Cross Process"),
       QStringLiteral("Yellow-green shadows, cyan highlights and skewed saturated colour.")},
  };
  return lines;
}

QString line(const QString &presetName) {
  // Both calls to provenance() give the same table, which is what makes the iterator comparable
  // with constEnd(). Returned by value, the two would belong to different tables.
  const auto found = provenance().constFind(presetName);
  if (found != provenance().constEnd()) return *found;
  // "Teal Dusk" has been answered by now, so the category matters only for names outside the
  // table. One sorted under Bw, for example, reads "A monochrome film grade."
  switch (kit::presetCategory(presetName)) {
    case kit::PresetCategory::Film: return QStringLiteral("A film-style grade built from the shared preset contract.");
    case kit::PresetCategory::Digital: return QStringLiteral("A digital-camera character grade.");
    case kit::PresetCategory::Bw: return QStringLiteral("A monochrome film grade.");
    case kit::PresetCategory::None: break;
  }
  // None breaks out of the switch to here, and so would a category that has no case above.
  return QStringLiteral("No preset — the neutral develop.");
}

}  // namespace vornel::presets::PresetLore
