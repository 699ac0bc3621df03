/*
 * Breaks a text into display lines with QTextLayout, eliding the last allowed one if needed.
 */
#include "kit/views/text_lines.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace vornel::kit {

QStringList wrappedLines(const QString &text, const QFont &font, double width, int maxLines) {
  QStringList lines;
  if (maxLines <= 0) return lines;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // With maxLines 2, the second line (size 1) takes everything from its start on. elidedText
    // returns the rest whole when it fits, so an exact fit gains no ellipsis.
    if (lines.size() == maxLines - 1) {
      // The last allowed line takes the rest of the text, elided.
      const QString rest = text.mid(line.textStart()).simplified();
      lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
      break;
    }
    lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  return lines;
}

}  // namespace vornel::kit
